#ifndef APPKIT_GRAPHICSCONTEXT_H_
#define APPKIT_GRAPHICSCONTEXT_H_

#include <memory>

#include "CoreGraphics/CGBitmapContext.h"

namespace ns {

// Where AppKit drawing goes: a CoreGraphics context, with its y axis going
// up from the bottom edge, or down from the top edge when flipped. Each
// thread has its own current context and its own stack of saved ones; a
// context object draws on one thread at a time.
class GraphicsContext {
 public:
  // A context drawing into the CoreGraphics context, which it keeps a
  // reference to; null for a null context.
  static std::shared_ptr<GraphicsContext> graphicsContextWithCGContext(CGContextRef context, bool flipped);

  // The calling thread's current context, or null.
  static std::shared_ptr<GraphicsContext> currentContext();
  static void setCurrentContext(std::shared_ptr<GraphicsContext> context);
  // Saves the calling thread's current context; restoreGraphicsState makes
  // the last saved one current again (nothing happens when none is saved).
  static void saveGraphicsState();
  static void restoreGraphicsState();

  CGContextRef CGContext() const { return context_; }
  bool isFlipped() const { return flipped_; }

  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

 private:
  GraphicsContext(CGContextRef retained_context, bool flipped) : context_(retained_context), flipped_(flipped) {}

  CGContextRef context_;
  bool flipped_;
};

}  // namespace ns

#endif
