// The video encoder through FFmpeg's libraries (libavformat, libavcodec, libswscale): .mp4
// files of H.264 (libx264) and AAC, .webm files of VP9 (libvpx) and Opus (libopus). Pictures
// become 4:2:0 YUV; the encoders are set for speed (x264's "veryfast" preset, VP9's realtime
// mode), with every core the machine has.
#pragma once

#include <memory>

#include "host/video_encoder.h"

namespace zept::host {

std::unique_ptr<VideoEncoder> makeFfmpegEncoder();

}  // namespace zept::host
