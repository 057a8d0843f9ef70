// The video encoder through FFmpeg's libraries (libavformat, libavcodec, libswscale): .mp4
// files of H.264 (libx264) and AAC, .webm files of VP9 (libvpx) and Opus (libopus). Pictures
// become 4:2:0 YUV; the encoders are set for speed (x264's "veryfast" preset, VP9's realtime
// mode), with every core the machine has.
//
// It is a module of its own, zept-video.so (ffmpeg_encoder.cpp), loaded only when a run
// writes a video: FFmpeg's libraries, and the hundred and more they bring with them, then cost
// nothing to every other run's start. The program finds it beside itself (a build tree), in
// its installed place relative to its own (ZEPT_MODULE_FROM_PROGRAM, whatever the install's
// prefix) or in the folder it was configured for (ZEPT_MODULE_DIR); nothing from outside (no
// variable, no option) names another.
#pragma once

#include <memory>
#include <string>

#include "host/picture/video_encoder.h"

// The module's one entry point: a new encoder, for the caller to own.
extern "C" zept::host::VideoEncoder* zept_video_encoder();

namespace zept::host {

// Loads the module and makes an encoder; nullptr with the reason in error.
std::unique_ptr<VideoEncoder> loadVideoEncoder(std::string& error);

}  // namespace zept::host
