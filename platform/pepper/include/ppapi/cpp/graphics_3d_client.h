#ifndef PPAPI_CPP_GRAPHICS_3D_CLIENT_H_
#define PPAPI_CPP_GRAPHICS_3D_CLIENT_H_

namespace pp {

class Instance;

// Mix-in for an element that owns a 3D context: hears when the browser
// loses it.
class Graphics3DClient {
 public:
  explicit Graphics3DClient(Instance* instance);
  virtual ~Graphics3DClient();

  virtual void Graphics3DContextLost() = 0;

 private:
  Instance* associated_instance_;
};

}  // namespace pp

#endif
