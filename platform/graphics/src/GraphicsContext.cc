/*
 * Keeps a per-thread current GraphicsContext and stack of saved ones. It wraps CoreGraphics
 * contexts, retaining the CG reference at creation and releasing it in the destructor, so each
 * wrapper owns one reference.
 */
#include "AppKit/GraphicsContext.h"

#include <vector>

#include "BitmapContext.h"

namespace ns {

namespace {
// Each thread draws into its own context, as on the platform.
thread_local std::shared_ptr<GraphicsContext> t_current;
thread_local std::vector<std::shared_ptr<GraphicsContext>> t_saved;
}  // namespace

std::shared_ptr<GraphicsContext> GraphicsContext::graphicsContextWithCGContext(CGContextRef context, bool flipped) {
  if (context == nullptr) return nullptr;
  context->Retain();
  return std::shared_ptr<GraphicsContext>(new GraphicsContext(context, flipped));
}

GraphicsContext::~GraphicsContext() { CGContextRelease(context_); }

std::shared_ptr<GraphicsContext> GraphicsContext::currentContext() { return t_current; }

void GraphicsContext::setCurrentContext(std::shared_ptr<GraphicsContext> context) { t_current = std::move(context); }

// Saving a null current context is allowed; restoring it makes the thread's current context null
// again.
void GraphicsContext::saveGraphicsState() { t_saved.push_back(t_current); }

void GraphicsContext::restoreGraphicsState() {
  if (t_saved.empty()) return;
  t_current = std::move(t_saved.back());
  t_saved.pop_back();
}

}  // namespace ns
