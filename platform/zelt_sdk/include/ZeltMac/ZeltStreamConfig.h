/*
 * Holds a desktop stream's push settings as plain fields that are set and read one at a time. Each
 * field starts at 0 and keeps that value for any setter that is never called. Nothing here checks
 * the values, and none of the setters depend on each other or on call order.
 */
#ifndef ZELTMAC_ZELT_STREAM_CONFIG_H_
#define ZELTMAC_ZELT_STREAM_CONFIG_H_

// How a desktop stream is pushed. A plain value.
class ZeltStreamConfig {
 public:
  void setPushWidth(int width) { pushWidth_ = width; }
  void setPushHeight(int height) { pushHeight_ = height; }
  void setVideoFrameRate(int fps) { videoFrameRate_ = fps; }
  void setVideoBitrate(int bitsPerSecond) { videoBitrate_ = bitsPerSecond; }
  void setAudioBitrate(int bitsPerSecond) { audioBitrate_ = bitsPerSecond; }

  int pushWidth() const { return pushWidth_; }
  int pushHeight() const { return pushHeight_; }
  int videoFrameRate() const { return videoFrameRate_; }
  int videoBitrate() const { return videoBitrate_; }
  int audioBitrate() const { return audioBitrate_; }

 private:
  int pushWidth_ = 0;
  int pushHeight_ = 0;
  int videoFrameRate_ = 0;
  int videoBitrate_ = 0;
  int audioBitrate_ = 0;
};

#endif
