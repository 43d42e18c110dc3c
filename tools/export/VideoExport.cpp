#include "tools/export/VideoExport.h"

#include "engine/TavixScreen.h"
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "platform/Application.h"
#include "platform/Clock.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kStepsPerSecond = 90;
// The sound frames (a sample for each channel) of one step: 44,100 / 90.
constexpr int64_t kFramesPerStep = kExportSampleRate / kStepsPerSecond;
// The mixer runs this far ahead of what has been read (the chunk in the pipe and the one being
// written); reading as far behind the run keeps the sound in step with the picture.
constexpr int64_t kMixAhead = 2048;
// A mixer that gives nothing for this long has stopped.
constexpr int kMixTimeoutMs = 10000;

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The game's mix as its audio device would play it: SDL's disk driver writes every mixed chunk to
// a named pipe this process reads. A pipe of one page holds one chunk, so the mixer waits for the
// reader, and a chunk is mixed only once the steps before it have run.
class TMixCapture final
{
public:
    ~TMixCapture() { Close(); }

    bool Open(std::string& error)
    {
        char folder[] = "/tmp/dravelo-export-XXXXXX";
        if (!mkdtemp(folder))
            return Fail(error, "cannot make a folder for the sound");
        Folder = folder;
        Pipe = Folder + "/mix";
        if (mkfifo(Pipe.c_str(), 0600) != 0)
            return Fail(error, "cannot make the sound's pipe");
        // Open before the device does: the device's open for writing then finds its reader.
        Fd = open(Pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0)
            return Fail(error, "cannot open the sound's pipe");
        fcntl(Fd, F_SETPIPE_SZ, 4096);
        // A device whose reader has gone gets an error, not a signal that ends the program.
        std::signal(SIGPIPE, SIG_IGN);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Pipe.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        return true;
    }

    // Reads frames of 16-bit stereo sound into samples; false when the mixer has stopped.
    bool Read(int64_t frames, std::vector<int16_t>& samples)
    {
        const size_t want = static_cast<size_t>(frames) * 4;
        std::vector<char> bytes(want);
        size_t got = 0;
        while (got < want)
        {
            pollfd ready{Fd, POLLIN, 0};
            const int polled = poll(&ready, 1, kMixTimeoutMs);
            if (polled <= 0)
                return false;
            const ssize_t n = read(Fd, bytes.data() + got, want - got);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        const size_t start = samples.size();
        samples.resize(start + want / 2);
        std::memcpy(samples.data() + start, bytes.data(), want);
        return true;
    }

    // The device then finds its pipe closed and stops, so the game's sound can be shut down.
    void Close()
    {
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
        if (!Pipe.empty())
            unlink(Pipe.c_str());
        if (!Folder.empty())
            rmdir(Folder.c_str());
        Pipe.clear();
        Folder.clear();
    }

private:
    bool Fail(std::string& error, const char* what)
    {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    std::string Folder;
    std::string Pipe;
    int Fd = -1;
};

// A WebM file being written: VP9 pictures and Vorbis sound, interleaved by the muxer.
class TWebmWriter final
{
public:
    ~TWebmWriter()
    {
        sws_freeContext(Scale);
        av_frame_free(&Picture);
        av_frame_free(&Sound);
        av_packet_free(&Packet);
        avcodec_free_context(&Video);
        avcodec_free_context(&Audio);
        if (Format)
        {
            if (Format->pb)
                avio_closep(&Format->pb);
            avformat_free_context(Format);
        }
    }

    bool Open(const std::string& path, int fps, std::string& error)
    {
        int code = avformat_alloc_output_context2(&Format, nullptr, "webm", path.c_str());
        if (code < 0 || !Format)
            return Fail(error, "cannot make a WebM file", code);
        const AVCodec* vp9 = avcodec_find_encoder_by_name("libvpx-vp9");
        const AVCodec* vorbis = avcodec_find_encoder_by_name("libvorbis");
        if (!vp9 || !vorbis)
            return Fail(error, "this system's FFmpeg has no VP9 or Vorbis encoder", 0);

        Video = avcodec_alloc_context3(vp9);
        Video->width = kExportWidth;
        Video->height = kExportHeight;
        Video->time_base = {1, fps};
        Video->framerate = {fps, 1};
        Video->pix_fmt = AV_PIX_FMT_YUV420P;
        // A key picture every two seconds, so a player seeks quickly.
        Video->gop_size = 2 * fps;
        Video->thread_count = 4;
        // Constant quality: the road's detail at a size a minute of play can be shared at.
        Video->bit_rate = 0;
        av_opt_set_int(Video->priv_data, "crf", 32, 0);
        av_opt_set(Video->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(Video->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(Video->priv_data, "row-mt", 1, 0);
        av_opt_set_int(Video->priv_data, "lag-in-frames", 0, 0);
        if (Format->oformat->flags & AVFMT_GLOBALHEADER)
            Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((code = avcodec_open2(Video, vp9, nullptr)) < 0)
            return Fail(error, "cannot start the VP9 encoder", code);

        Audio = avcodec_alloc_context3(vorbis);
        Audio->sample_rate = kExportSampleRate;
        av_channel_layout_default(&Audio->ch_layout, 2);
        Audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        Audio->time_base = {1, kExportSampleRate};
        Audio->bit_rate = 128000;
        if (Format->oformat->flags & AVFMT_GLOBALHEADER)
            Audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((code = avcodec_open2(Audio, vorbis, nullptr)) < 0)
            return Fail(error, "cannot start the Vorbis encoder", code);

        for (AVCodecContext* context : {Video, Audio})
        {
            AVStream* stream = avformat_new_stream(Format, nullptr);
            if (!stream)
                return Fail(error, "cannot add a stream", 0);
            stream->time_base = context->time_base;
            avcodec_parameters_from_context(stream->codecpar, context);
            (context == Video ? VideoStream : AudioStream) = stream;
        }
        if ((code = avio_open(&Format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return Fail(error, "cannot write \"" + path + "\"", code);
        if ((code = avformat_write_header(Format, nullptr)) < 0)
            return Fail(error, "cannot write the WebM header", code);

        Packet = av_packet_alloc();
        Picture = av_frame_alloc();
        Picture->format = AV_PIX_FMT_YUV420P;
        Picture->width = kExportWidth;
        Picture->height = kExportHeight;
        Sound = av_frame_alloc();
        Sound->format = AV_SAMPLE_FMT_FLTP;
        Sound->sample_rate = kExportSampleRate;
        av_channel_layout_default(&Sound->ch_layout, 2);
        Sound->nb_samples = Audio->frame_size > 0 ? Audio->frame_size : 1024;
        if (av_frame_get_buffer(Picture, 0) < 0 || av_frame_get_buffer(Sound, 0) < 0)
            return Fail(error, "out of memory", 0);
        return true;
    }

    // One picture of the window, its pixels 0xAARRGGBB, scaled to 800 x 600 when the window differs.
    bool AddPicture(const uint32_t* pixels, int width, int height, std::string& error)
    {
        Scale = sws_getCachedContext(Scale, width, height, AV_PIX_FMT_BGRA, kExportWidth, kExportHeight,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!Scale || av_frame_make_writable(Picture) < 0)
            return Fail(error, "cannot convert the picture", 0);
        const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(pixels)};
        const int strides[] = {width * 4};
        sws_scale(Scale, planes, strides, 0, height, Picture->data, Picture->linesize);
        Picture->pts = Pictures++;
        return Encode(Video, VideoStream, Picture, error);
    }

    // Interleaved 16-bit stereo sound; what does not fill an encoder frame waits for more.
    bool AddSound(const std::vector<int16_t>& samples, std::string& error)
    {
        for (size_t i = 0; i + 1 < samples.size(); i += 2)
        {
            Left.push_back(static_cast<float>(samples[i]) / 32768.0f);
            Right.push_back(static_cast<float>(samples[i + 1]) / 32768.0f);
        }
        return EncodeSound(false, error);
    }

    bool Finish(std::string& error)
    {
        if (!EncodeSound(true, error) || !Encode(Video, VideoStream, nullptr, error) ||
            !Encode(Audio, AudioStream, nullptr, error))
            return false;
        const int code = av_write_trailer(Format);
        if (code < 0)
            return Fail(error, "cannot finish the WebM file", code);
        if ((avio_closep(&Format->pb)) < 0)
            return Fail(error, "cannot close the WebM file", 0);
        return true;
    }

private:
    bool EncodeSound(bool last, std::string& error)
    {
        const auto size = static_cast<size_t>(Sound->nb_samples);
        size_t used = 0;
        while (Left.size() - used >= size || (last && Left.size() > used))
        {
            if (av_frame_make_writable(Sound) < 0)
                return Fail(error, "out of memory", 0);
            const size_t n = std::min(size, Left.size() - used);
            auto* left = reinterpret_cast<float*>(Sound->data[0]);
            auto* right = reinterpret_cast<float*>(Sound->data[1]);
            std::fill(left, left + size, 0.0f);
            std::fill(right, right + size, 0.0f);
            std::copy(Left.begin() + static_cast<std::ptrdiff_t>(used),
                      Left.begin() + static_cast<std::ptrdiff_t>(used + n), left);
            std::copy(Right.begin() + static_cast<std::ptrdiff_t>(used),
                      Right.begin() + static_cast<std::ptrdiff_t>(used + n), right);
            // The last frame is as long as the sound left, so the file is as long as the run.
            Sound->nb_samples = static_cast<int>(n);
            Sound->pts = SoundFrames;
            SoundFrames += static_cast<int64_t>(n);
            used += n;
            const bool ok = Encode(Audio, AudioStream, Sound, error);
            Sound->nb_samples = static_cast<int>(size);
            if (!ok)
                return false;
        }
        Left.erase(Left.begin(), Left.begin() + static_cast<std::ptrdiff_t>(used));
        Right.erase(Right.begin(), Right.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }

    bool Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame, std::string& error)
    {
        int code = avcodec_send_frame(context, frame);
        if (code < 0)
            return Fail(error, "the encoder refused a frame", code);
        while ((code = avcodec_receive_packet(context, Packet)) >= 0)
        {
            av_packet_rescale_ts(Packet, context->time_base, stream->time_base);
            Packet->stream_index = stream->index;
            if ((code = av_interleaved_write_frame(Format, Packet)) < 0)
                return Fail(error, "cannot write to the WebM file", code);
        }
        if (code != AVERROR(EAGAIN) && code != AVERROR_EOF)
            return Fail(error, "the encoder failed", code);
        return true;
    }

    bool Fail(std::string& error, const std::string& what, int code)
    {
        error = code < 0 ? what + ": " + AvError(code) : what;
        return false;
    }

    AVFormatContext* Format = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    SwsContext* Scale = nullptr;
    AVFrame* Picture = nullptr;
    AVFrame* Sound = nullptr;
    AVPacket* Packet = nullptr;
    int64_t Pictures = 0;
    int64_t SoundFrames = 0;
    std::vector<float> Left;
    std::vector<float> Right;
};

// The writer on a thread of its own: the game draws the next pictures while the last are encoded,
// which on a machine with cores to spare takes the encoder's share off the export's time. Pictures
// and sound keep their order; at most a few pictures wait.
class TEncoderThread final
{
public:
    explicit TEncoderThread(TWebmWriter& writer) : Writer(writer), Worker([this] { Run(); }) {}
    ~TEncoderThread() { Stop(); }

    // False once the writer has failed (Failure says why).
    bool AddPicture(const std::vector<uint32_t>& pixels, int width, int height)
    {
        TJob job;
        job.Pixels = pixels;
        job.Width = width;
        job.Height = height;
        return Push(std::move(job));
    }
    bool AddSound(const std::vector<int16_t>& samples)
    {
        TJob job;
        job.Sound = samples;
        return Push(std::move(job));
    }
    // Waits for everything queued; false with the reason when the writer failed.
    bool Drain(std::string& error)
    {
        Stop();
        error = Failure;
        return Failure.empty();
    }

private:
    struct TJob
    {
        std::vector<uint32_t> Pixels;
        int Width = 0;
        int Height = 0;
        std::vector<int16_t> Sound;
    };
    static constexpr size_t kMaxWaiting = 4;

    bool Push(TJob job)
    {
        std::unique_lock lock(Mutex);
        Room.wait(lock, [this] { return Jobs.size() < kMaxWaiting || Failed; });
        if (Failed)
            return false;
        Jobs.push_back(std::move(job));
        Ready.notify_one();
        return true;
    }

    void Run()
    {
        while (true)
        {
            TJob job;
            {
                std::unique_lock lock(Mutex);
                Ready.wait(lock, [this] { return !Jobs.empty() || Stopping; });
                if (Jobs.empty())
                    return;
                job = std::move(Jobs.front());
                Jobs.pop_front();
                Room.notify_one();
            }
            std::string error;
            const bool ok = job.Pixels.empty()
                                ? Writer.AddSound(job.Sound, error)
                                : Writer.AddPicture(job.Pixels.data(), job.Width, job.Height, error);
            if (!ok)
            {
                std::lock_guard lock(Mutex);
                Failed = true;
                Failure = error;
                Jobs.clear();
                Room.notify_all();
                return;
            }
        }
    }

    void Stop()
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
            Ready.notify_one();
        }
        if (Worker.joinable())
            Worker.join();
    }

    TWebmWriter& Writer;
    std::mutex Mutex;
    std::condition_variable Ready;
    std::condition_variable Room;
    std::deque<TJob> Jobs;
    bool Stopping = false;
    bool Failed = false;
    std::string Failure;
    std::thread Worker;
};

std::string Clock(int64_t steps)
{
    const int64_t seconds = steps / kStepsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
} // namespace

std::string ExportProgressLine(const std::string& output, int64_t stepsDone, int64_t steps)
{
    const int64_t percent = steps > 0 ? stepsDone * 100 / steps : 100;
    return "Exporting " + output + ": " + std::to_string(percent) + " % (" + Clock(stepsDone) + " of " +
           Clock(steps) + ")";
}

bool ExportReplayVideo(const TReplay& replay, const std::string& output, const TVideoExportOptions& options,
                       std::string& error)
{
    namespace fs = std::filesystem;
    if (options.FramesPerSecond != 60 && options.FramesPerSecond != 90)
    {
        error = "the frame rate must be 60 or 90";
        return false;
    }
    if (replay.Steps == 0)
    {
        error = "the replay holds no game";
        return false;
    }
    // Nothing is shown and nothing is heard: the picture is read off-screen, the sound from the pipe.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TMixCapture mix;
    if (!mix.Open(error))
        return false;
    // Written aside, so a failed or cut export never leaves a file that looks whole.
    const std::string partial = output + ".part";
    TWebmWriter writer;
    if (!writer.Open(partial, options.FramesPerSecond, error))
    {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return false;
    }

    bool ok = true;
    {
        std::unique_ptr<TArchivePrefetch> menus = TForm1::StartReadingMenus();
        TVirtualClock clock;
        TApplication app(clock);
        app.SetHeadless(true);
        app.OffscreenCanvasWidth = kExportWidth;
        app.OffscreenCanvasHeight = kExportHeight;
        if (!app.InitializeVideo(error) || !TForm1::CreateWindow(app, error))
            ok = false;
        std::unique_ptr<TForm1> form;
        if (ok)
        {
            form = std::make_unique<TForm1>(app);
            form->MenuArchive = std::move(menus);
            if (!StartForm(*form, TFormStart::MainMenu))
            {
                error = "the game's data could not be read";
                ok = false;
            }
            else
            {
                // Ended from outside (SIGINT, SIGTERM): the export stops and keeps nothing; the
                // player's settings are not the exporter's to save.
                app.OnClose = [&app] { app.Terminate(); };
                form->PlayReplay(replay, false);
            }
        }

        TEncoderThread encoder(writer);
        std::vector<uint32_t> pixels;
        int width = 0;
        int height = 0;
        bool read = false;
        const int64_t steps = replay.Steps;
        const uint64_t stepTicks = TVirtualClock::kFrequency / kStepsPerSecond;
        int64_t pictures = 0;
        int64_t soundRead = 0;
        std::vector<int16_t> sound;
        for (int64_t step = 1; ok && step <= steps; ++step)
        {
            // Picture f shows the run after step 1 + f * 90 / fps.
            const bool drawn = step == 1 + pictures * kStepsPerSecond / options.FramesPerSecond;
            form->TavixScreen1->UseRenderer(drawn ? frDevice : frNull);
            read = false;
            if (drawn)
                form->TavixScreen1->SetPresentHook(
                    [&](SDL_Renderer* renderer)
                    {
                        int logicalWidth = 0, logicalHeight = 0;
                        SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
                        SDL_RenderSetLogicalSize(renderer, 0, 0);
                        if (SDL_GetRendererOutputSize(renderer, &width, &height) == 0 && width > 0 &&
                            height > 0)
                        {
                            pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
                            read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                        pixels.data(), width * 4) == 0;
                        }
                        if (logicalWidth > 0 && logicalHeight > 0)
                            SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
                    });
            clock.Advance(stepTicks);
            app.FramePass();
            form->TavixScreen1->SetPresentHook(nullptr);
            if (app.IsTerminated())
            {
                error = "the export was stopped";
                ok = false;
                break;
            }
            if (drawn)
            {
                if (!read)
                {
                    error = "the picture of step " + std::to_string(step) + " could not be read";
                    ok = false;
                    break;
                }
                ok = encoder.AddPicture(pixels, width, height) || (encoder.Drain(error), false);
                ++pictures;
            }
            // The sound as far as the run has got, less what the mixer holds ahead of it.
            const int64_t due = std::max<int64_t>(0, step * kFramesPerStep - kMixAhead);
            sound.clear();
            if (ok && due > soundRead)
            {
                if (!mix.Read(due - soundRead, sound))
                {
                    error = "the game's sound stopped";
                    ok = false;
                }
                soundRead = due;
                ok = ok && (encoder.AddSound(sound) || (encoder.Drain(error), false));
            }
            if (options.Progress)
                options.Progress(step, steps);
        }
        // The rest of the run's sound: the mixer goes on past the last step.
        sound.clear();
        if (ok && !mix.Read(steps * kFramesPerStep - soundRead, sound))
        {
            error = "the game's sound stopped";
            ok = false;
        }
        ok = ok && (encoder.AddSound(sound) || (encoder.Drain(error), false));
        // Everything queued is encoded before the file is finished; a failure on the way is told.
        std::string encoderError;
        if (!encoder.Drain(encoderError) && ok)
        {
            error = encoderError;
            ok = false;
        }
        ok = ok && writer.Finish(error);
        // The device finds its pipe closed and stops before the game's sound shuts down.
        mix.Close();
    }
    std::error_code ec;
    if (ok)
    {
        fs::rename(partial, output, ec);
        if (ec)
        {
            error = "cannot write \"" + output + "\": " + ec.message();
            ok = false;
        }
    }
    if (!ok)
        fs::remove(partial, ec);
    return ok;
}
