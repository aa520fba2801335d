#ifndef APPKIT_WINDOW_H_
#define APPKIT_WINDOW_H_

namespace ns {

// One of the application's windows, known by its number. A plain value.
class Window {
 public:
  explicit Window(long window_number) : window_number_(window_number) {}
  long windowNumber() const { return window_number_; }

 private:
  long window_number_;
};

}  // namespace ns

#endif
