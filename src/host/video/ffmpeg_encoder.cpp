/*
 * Encodes pictures and mono 16-bit sound with FFmpeg and muxes both into one file. open() sets up
 * the muxer and both encoders and writes the header; addFrame() and addSamples() then feed
 * encode(), which writes out whatever packets are ready; finish() drains the encoders, writes the
 * trailer and closes the file. Time is counted in pictures and samples handed over, not by a
 * clock. The first failure stays in error_, and from then on the add methods refuse further input.
 */
#include "host/video/video_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <vector>

namespace zept::host {
namespace {

std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Takes what follows the last dot of the whole path: clip.MP4 gives mp4, and a path without a dot
// gives an empty string, which open() refuses. The cast to unsigned char is needed because tolower
// is undefined for negative values other than EOF.
std::string lowerExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

struct Codecs {
  const char* format;  // the muxer
  const char* video;   // encoders by name, in order of preference
  const char* audio;
};

class FfmpegEncoder final : public VideoEncoder {
 public:
  ~FfmpegEncoder() override { release(); }

  bool open(const std::string& path, const std::string& writeTo, Size size, int framesPerSecond,
            int sampleRateHz, std::string& error) override;
  bool addFrame(const uint32_t* argb) override;
  bool addSamples(const int16_t* samples, size_t count) override;
  bool finish(std::string& error) override;

 private:
  // False with the reason kept by fail().
  bool openVideo(const AVCodec* codec, Size size, int framesPerSecond);
  bool openAudio(const AVCodec* codec, int sampleRateHz);
  bool sendAudioFrame(size_t count);
  // Sends a frame (nullptr: the end) and writes every packet the encoder gives back.
  bool encode(AVCodecContext* context, AVStream* stream, AVFrame* frame);
  bool fail(const std::string& what, int code);
  void release();

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  // Both streams belong to format_ and are freed with it, so release() just clears these pointers.
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVFrame* sound_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  Size size_;
  // The timestamp of the next picture, in units of one picture's duration: at 30 pictures a
  // second, 90 stands for 3 seconds.
  int64_t frames_ = 0;
  // The timestamp of the next audio frame, counted in samples.
  int64_t samplesSent_ = 0;
  std::vector<int16_t> pending_;  // samples not yet a whole audio frame
  bool headerWritten_ = false;
  std::string error_;  // the first failure
};

// Later failures are often consequences of the first, so they do not replace it. A code of 0 means
// that FFmpeg gave no reason to add. The result is false in every case, so that callers can fail
// and return in one statement.
bool FfmpegEncoder::fail(const std::string& what, int code) {
  if (error_.empty()) {
    error_ = "cannot write the video " + path_ + ": " + what;
    if (code != 0) error_ += ": " + avError(code);
  }
  return false;
}

// The extension of path chooses the container and the codecs, and path is the name used in
// messages, while the bytes go to writeTo. The first two refusals return before anything is
// allocated; later ones fall through to the end, where the reason is copied out and everything
// allocated so far is released.
bool FfmpegEncoder::open(const std::string& path, const std::string& writeTo, Size size,
                         int framesPerSecond, int sampleRateHz, std::string& error) {
  path_ = path;
  size_ = size;
  av_log_set_level(AV_LOG_QUIET);  // what goes wrong is told once, by the message below
  const std::string extension = lowerExtension(path);
  Codecs codecs{};
  if (extension == "mp4") {
    codecs = {"mp4", "libx264", "aac"};
  } else if (extension == "webm") {
    codecs = {"webm", "libvpx-vp9", "libopus"};
  } else {
    error = "cannot write the video " + path + ": it names neither an .mp4 nor a .webm file";
    return false;
  }
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(codecs.video);
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(codecs.audio);
  if (!videoCodec || !audioCodec) {
    error = std::string("cannot write the video ") + path + ": this FFmpeg has no " +
            (videoCodec ? codecs.audio : codecs.video) + " encoder";
    return false;
  }
  int code = avformat_alloc_output_context2(&format_, nullptr, codecs.format, path.c_str());
  packet_ = av_packet_alloc();
  if (code < 0 || !format_ || !packet_) {
    // If just the packet or the context is missing, code may not be negative; fail() still records
    // a reason, so error is never left empty here.
    fail("no " + std::string(codecs.format) + " muxer", code);
  } else if (openVideo(videoCodec, size, framesPerSecond) && openAudio(audioCodec, sampleRateHz)) {
    if ((code = avio_open(&format_->pb, writeTo.c_str(), AVIO_FLAG_WRITE)) < 0) {
      fail("cannot create it", code);
    } else if ((code = avformat_write_header(format_, nullptr)) < 0) {
      fail("its header", code);
    } else {
      // finish() flushes and writes a trailer just when this is set, as a trailer may only follow
      // a written header.
      headerWritten_ = true;
      return true;
    }
  }
  error = error_;
  release();
  return false;
}

// Needs format_, since the container's flags shape the encoder's settings and the stream is added
// to it. The settings must be in place before avcodec_open2, which fixes them.
bool FfmpegEncoder::openVideo(const AVCodec* codec, Size size, int framesPerSecond) {
  video_ = avcodec_alloc_context3(codec);
  if (!video_) return fail("no memory", 0);
  video_->width = size.width;
  video_->height = size.height;
  video_->time_base = AVRational{1, framesPerSecond};
  video_->framerate = AVRational{framesPerSecond, 1};
  video_->pix_fmt = AV_PIX_FMT_YUV420P;
  // A key frame at least every two seconds, 60 pictures at 30 a second, bounds how far a player
  // must decode after a seek.
  video_->gop_size = 2 * framesPerSecond;
  video_->thread_count = 0;  // every core
  video_->sample_aspect_ratio = AVRational{1, 1};
  if (std::string(codec->name) == "libx264") {
    av_opt_set(video_->priv_data, "preset", "veryfast", 0);
    av_opt_set(video_->priv_data, "crf", "20", 0);
  } else {
    av_opt_set(video_->priv_data, "deadline", "realtime", 0);
    av_opt_set(video_->priv_data, "cpu-used", "8", 0);
    av_opt_set(video_->priv_data, "row-mt", "1", 0);
    av_opt_set(video_->priv_data, "crf", "30", 0);
    // For VP9 a bit rate of 0 makes crf a pure quality target; a rate above 0 would act as a
    // ceiling on it.
    video_->bit_rate = 0;
  }
  // Containers with this flag, MP4 among them, keep the codec's setup data once in the file's
  // header rather than in the packets.
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int code = avcodec_open2(video_, codec, nullptr); code < 0) {
    return fail(std::string("the ") + codec->name + " encoder", code);
  }
  videoStream_ = avformat_new_stream(format_, nullptr);
  if (!videoStream_) return fail("no memory", 0);
  // This is a request: avformat_write_header may choose another time base, which is why encode()
  // converts every packet's times.
  videoStream_->time_base = video_->time_base;
  videoStream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  // Copied after the encoder is opened, because opening it fills in the setup data that the
  // container's header needs.
  avcodec_parameters_from_context(videoStream_->codecpar, video_);

  picture_ = av_frame_alloc();
  if (!picture_) return fail("no memory", 0);
  picture_->format = video_->pix_fmt;
  picture_->width = size.width;
  picture_->height = size.height;
  if (const int code = av_frame_get_buffer(picture_, 0); code < 0) return fail("no memory", code);
  // 0xAARRGGBB in memory on a little-endian machine: B, G, R, A.
  convert_ = sws_getContext(size.width, size.height, AV_PIX_FMT_BGRA, size.width, size.height,
                            AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
  if (!convert_) return fail("no colour conversion", 0);
  return true;
}

bool FfmpegEncoder::openAudio(const AVCodec* codec, int sampleRateHz) {
  audio_ = avcodec_alloc_context3(codec);
  if (!audio_) return fail("no memory", 0);
  // The first sample format the encoder takes of those this one converts to.
  audio_->sample_fmt = AV_SAMPLE_FMT_NONE;
  // An encoder that lists no formats leaves sample_fmt at NONE and is refused below.
  for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_S16) {
      audio_->sample_fmt = *f;
      break;
    }
  }
  if (audio_->sample_fmt == AV_SAMPLE_FMT_NONE) {
    return fail(std::string("the ") + codec->name + " encoder takes no sample format of ours", 0);
  }
  audio_->sample_rate = sampleRateHz;
  av_channel_layout_default(&audio_->ch_layout, 1);
  audio_->bit_rate = 96'000;
  // One tick is one sample, so samplesSent_ serves directly as a timestamp: at 48000 Hz, 48000 is
  // one second.
  audio_->time_base = AVRational{1, sampleRateHz};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int code = avcodec_open2(audio_, codec, nullptr); code < 0) {
    return fail(std::string("the ") + codec->name + " encoder", code);
  }
  audioStream_ = avformat_new_stream(format_, nullptr);
  if (!audioStream_) return fail("no memory", 0);
  audioStream_->time_base = audio_->time_base;
  avcodec_parameters_from_context(audioStream_->codecpar, audio_);
  sound_ = av_frame_alloc();
  if (!sound_) return fail("no memory", 0);
  return true;
}

// One frame may yield no packet, one or several, as encoders hold pictures back. Reading until the
// encoder has no more to give also leaves it ready to accept the next frame.
bool FfmpegEncoder::encode(AVCodecContext* context, AVStream* stream, AVFrame* frame) {
  int code = avcodec_send_frame(context, frame);
  if (code < 0) return fail("encoding", code);
  for (;;) {
    code = avcodec_receive_packet(context, packet_);
    // Neither is a failure: EAGAIN means that the encoder wants more input, EOF that it is drained
    // after the closing nullptr.
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return fail("encoding", code);
    // Packets carry the encoder's ticks and the file uses the stream's: with 30 pictures a second
    // and a stream in milliseconds, picture 30 goes from 30 to 1000.
    av_packet_rescale_ts(packet_, context->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // The muxer orders the packets of both streams by time and may hold some back for that. It
    // leaves packet_ blank, so the same packet serves the next round.
    code = av_interleaved_write_frame(format_, packet_);  // takes the packet's data
    if (code < 0) return fail("writing", code);
  }
}

bool FfmpegEncoder::addFrame(const uint32_t* argb) {
  if (!error_.empty() || !video_) return false;
  // The encoder may still hold a reference to the last picture's buffer; this gives picture_ a new
  // one in that case, so that the drawing below does not alter a picture still to be encoded.
  if (const int code = av_frame_make_writable(picture_); code < 0) return fail("no memory", code);
  const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(argb)};
  // Rows follow each other without padding, four bytes a pixel: a width of 640 gives 2560 bytes a
  // row.
  const int stride[1] = {size_.width * 4};
  sws_scale(convert_, source, stride, 0, size_.height, picture_->data, picture_->linesize);
  picture_->pts = frames_++;
  return encode(video_, videoStream_, picture_);
}

// Sends the first count samples of pending_, which must hold at least that many. The frame is
// described anew in each call because av_frame_unref at the end resets its fields, and
// av_frame_get_buffer needs the format, the count and the channel layout to size the buffer.
bool FfmpegEncoder::sendAudioFrame(size_t count) {
  sound_->nb_samples = static_cast<int>(count);
  sound_->format = audio_->sample_fmt;
  sound_->sample_rate = audio_->sample_rate;
  av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
  if (const int code = av_frame_get_buffer(sound_, 0); code < 0) return fail("no memory", code);
  if (audio_->sample_fmt == AV_SAMPLE_FMT_S16) {
    std::copy_n(pending_.data(), count, reinterpret_cast<int16_t*>(sound_->data[0]));
  } else {  // one channel: planar and interleaved floats are laid out alike
    float* out = reinterpret_cast<float*>(sound_->data[0]);
    // Maps the 16-bit range to -1.0 up to just below 1.0: -32768 gives -1.0 and 16384 gives 0.5.
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(pending_[i]) / 32768.0f;
  }
  sound_->pts = samplesSent_;
  samplesSent_ += static_cast<int64_t>(count);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
  const bool sent = encode(audio_, audioStream_, sound_);
  // Drops this side's reference alone; an encoder that still needs the samples keeps its own. The
  // next call can then allocate a fresh buffer.
  av_frame_unref(sound_);
  return sent;
}

// Callers may pass any number of samples, while the encoder wants frames of its own size. With a
// frame size of 1024, 2500 samples make two frames and 452 wait in pending_ for the next call or
// for finish().
bool FfmpegEncoder::addSamples(const int16_t* samples, size_t count) {
  if (!error_.empty() || !audio_) return false;
  pending_.insert(pending_.end(), samples, samples + count);
  const size_t frameSize = static_cast<size_t>(audio_->frame_size);
  while (pending_.size() >= frameSize) {
    if (!sendAudioFrame(frameSize)) return false;
  }
  return true;
}

bool FfmpegEncoder::finish(std::string& error) {
  if (error_.empty() && headerWritten_) {
    // The last, short, frame of sound: where the encoder takes no short frame, it is made
    // whole with silence.
    if (!pending_.empty()) {
      const size_t frameSize = static_cast<size_t>(audio_->frame_size);
      const bool shortFrames =
          (audio_->codec->capabilities &
           (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
      // With a frame size of 1024 and 452 samples left, 572 zeros are added.
      if (!shortFrames) pending_.resize(frameSize, 0);
      // The result is not needed here, as a failure shows in error_, which is tested next.
      sendAudioFrame(pending_.size());
    }
    // A nullptr frame makes an encoder give up the packets it still holds. Both must be drained
    // before the trailer, after which no packet may be written.
    if (error_.empty() && encode(video_, videoStream_, nullptr) &&
        encode(audio_, audioStream_, nullptr)) {
      if (const int code = av_write_trailer(format_); code < 0) fail("its end", code);
    }
  }
  // Closed here rather than in release(), because writing out the last buffered bytes can fail and
  // release() ignores the result. avio_closep clears pb, so release() does not close it again.
  if (format_ && format_->pb) {
    if (format_->pb->error < 0) fail("writing", format_->pb->error);
    if (const int code = avio_closep(&format_->pb); code < 0) fail("closing it", code);
  }
  release();
  error = error_;
  return error_.empty();
}

// Works from any half-opened state and may run twice, as it does when the destructor follows
// finish(): FFmpeg's free functions accept null, and each pointer is null afterwards. The file is
// closed first, since freeing format_ would lose pb.
void FfmpegEncoder::release() {
  if (format_ && format_->pb) avio_closep(&format_->pb);
  sws_freeContext(convert_);
  convert_ = nullptr;
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_free_context(format_);
  format_ = nullptr;
  videoStream_ = audioStream_ = nullptr;
}

}  // namespace
}  // namespace zept::host

// C linkage gives the plain name that loadVideoEncoder() looks up with dlsym, and default
// visibility keeps it exported even in a build that hides symbols.
extern "C" [[gnu::visibility("default")]] zept::host::VideoEncoder* zept_video_encoder() {
  return new zept::host::FfmpegEncoder();
}
