#ifndef ZELTMAC_ZELT_RECV_STREAM_H_
#define ZELTMAC_ZELT_RECV_STREAM_H_

#include <memory>

#include "ZeltMac/ZeltStream.h"
#include "ZeltMac/ZeltVideoSinkProtocol.h"

// Another user's stream as this engine receives it. Frames reach the
// renderer while the stream is subscribed and its publisher sends it. Any
// thread.
class ZeltRecvStream : public ZeltStream {
 public:
  virtual void subscribeStream() = 0;
  virtual void unsubscribeStream() = 0;
  // Null detaches the renderer; as ZeltSendStream::setVideoRenderer.
  virtual void setVideoRenderer(std::shared_ptr<ZeltVideoSinkProtocol> renderer) = 0;
};

#endif
