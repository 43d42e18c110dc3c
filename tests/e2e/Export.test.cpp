// A run written as a video: the harness's --export and the game's --export (which runs
// dravelo-export), the file read back through libavformat and libavcodec.
#include "engine/PngCodec.h"
#include "game/ExportJob.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

// Exports a recorded run to WebM by four routes (the replay harness, the game program,
// dravelo-export itself and TExportJob) and checks what is on disk afterwards. Finished videos go
// through ReadVideoFile, which decodes them into a TVideoFile whose length is compared with the
// replay's step count. The failing and interrupted exports are checked by exit code or message,
// and by the absence of a video and its ".part" file. The tests share one replay, and each works
// in temporary folders. Two of them also change process-wide state, the working directory or
// environment variables, and put it back.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
const std::string kGameOver = std::string(DRAVELO_TEST_DATA) + "/replays/game-over.dvr";

// Seconds comes from the container's header data, while Pictures, SoundSeconds and SoundPeak come
// from decoding, so a file whose header disagrees with its content shows up. The zero defaults
// stay when the file cannot be opened or a stream is absent.
struct TVideoFile
{
    std::string Container;
    double Seconds = 0;
    std::string VideoCodec;
    int Width = 0;
    int Height = 0;
    double FramesPerSecond = 0;
    std::string AudioCodec;
    int SampleRate = 0;
    int Channels = 0;
    // Decoded: the pictures, the sound's length and its loudest sample (0..1).
    int64_t Pictures = 0;
    double SoundSeconds = 0;
    double SoundPeak = 0;
};

// The file as a player's software sees it: its container and streams, every packet decoded.
TVideoFile ReadVideoFile(const std::string& path)
{
    TVideoFile file;
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so there is nothing to close here. The failure is
    // recorded without stopping the caller, which goes on with the zero defaults.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    {
        ADD_FAILURE() << path << " cannot be opened";
        return file;
    }
    // Reads ahead to fill in stream details the header may lack. The packets it reads are kept by
    // libavformat and still come out of av_read_frame, so the picture count loses nothing.
    avformat_find_stream_info(format, nullptr);
    file.Container = format->iformat->name;
    // The duration is in units of 1/AV_TIME_BASE second: 12500000 becomes 12.5.
    file.Seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    // One slot per stream, indexed by the packets' stream_index. A slot left null means the stream
    // is described but its packets are skipped.
    std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            file.VideoCodec = avcodec_get_name(parameters->codec_id);
            file.Width = parameters->width;
            file.Height = parameters->height;
            file.FramesPerSecond = av_q2d(format->streams[i]->avg_frame_rate);
        }
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            file.AudioCodec = avcodec_get_name(parameters->codec_id);
            file.SampleRate = parameters->sample_rate;
            file.Channels = parameters->ch_layout.nb_channels;
        }
        if (!codec)
            continue;
        decoders[i] = avcodec_alloc_context3(codec);
        // Must come before avcodec_open2: it also copies the codec's extra data, where Vorbis
        // keeps the setup headers its decoder cannot open without.
        avcodec_parameters_to_context(decoders[i], parameters);
        // avcodec_free_context also sets the slot to null, so a decoder that would not open is
        // treated like one that was not found.
        if (avcodec_open2(decoders[i], codec, nullptr) < 0)
            avcodec_free_context(&decoders[i]);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t soundFrames = 0;
    // Takes frames until the decoder reports an error code, which is normally its way of saying
    // that it needs another packet or has reached the end. One packet may yield no frame or
    // several, hence the loop. The one frame is reused, as avcodec_receive_frame releases its old
    // content first.
    const auto drain = [&](AVCodecContext* decoder)
    {
        while (avcodec_receive_frame(decoder, frame) >= 0)
        {
            if (decoder->codec_type == AVMEDIA_TYPE_VIDEO)
                ++file.Pictures;
            else if (frame->format == AV_SAMPLE_FMT_FLTP)
            {
                // nb_samples counts per channel, so a stereo frame of 1024 samples adds 1024, not
                // 2048. The format is planar float, with each channel in its own data plane; sound
                // decoded to another format is not counted.
                soundFrames += frame->nb_samples;
                for (int channel = 0; channel < frame->ch_layout.nb_channels; ++channel)
                    for (int n = 0; n < frame->nb_samples; ++n)
                        file.SoundPeak = std::max<double>(
                            file.SoundPeak,
                            std::fabs(reinterpret_cast<const float*>(frame->data[channel])[n]));
            }
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        if (AVCodecContext* decoder = decoders[static_cast<size_t>(packet->stream_index)])
            if (avcodec_send_packet(decoder, packet) >= 0)
                drain(decoder);
        // av_read_frame hands over a reference to the packet's data, which has to be released
        // before the packet is used again.
        av_packet_unref(packet);
    }
    for (AVCodecContext*& decoder : decoders)
        if (decoder)
        {
            // A null packet puts the decoder into draining mode. Decoders may hold frames back,
            // and without this the last ones would be missing from the picture count and the
            // sound's length.
            avcodec_send_packet(decoder, nullptr);
            drain(decoder);
            avcodec_free_context(&decoder);
        }
    if (file.SampleRate > 0)
        file.SoundSeconds = static_cast<double>(soundFrames) / file.SampleRate;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return file;
}
} // namespace

TEST(ExportEndToEnd, TheRunIsWrittenAsAWebmOfItsOwnLengthWithTheGamesSound)
{
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(kGameOver, replay, error)) << error;
    // A run has 90 steps to the second, and the floating divisor keeps the fraction: 925 steps are
    // 10.28 s, where integer division would give 10.
    const double runSeconds = replay.Steps / 90.0;
    const std::string folder = MakeTempDir("export");
    const std::string video = folder + "/run.webm";

    const TReplayRun run = RunReplayProcess({"--replay", kGameOver, "--export", video});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The video is written under this name first, as the error expected in the next test shows, so
    // none may remain after a success.
    EXPECT_FALSE(std::filesystem::exists(video + ".part"));

    const TVideoFile file = ReadVideoFile(video);
    // libavformat reads Matroska and WebM with one demuxer, which carries both names.
    EXPECT_EQ(file.Container, "matroska,webm");
    EXPECT_EQ(file.VideoCodec, "vp9");
    EXPECT_EQ(file.Width, 800);
    EXPECT_EQ(file.Height, 600);
    EXPECT_DOUBLE_EQ(file.FramesPerSecond, 60.0);
    EXPECT_EQ(file.AudioCodec, "vorbis");
    EXPECT_EQ(file.SampleRate, 44100);
    EXPECT_EQ(file.Channels, 2);
    // As long as the run, to within a picture: the file's length, its pictures and its sound.
    EXPECT_NEAR(file.Seconds, runSeconds, 1.0 / 60);
    // A run need not end on a picture's edge: 925 steps come to 616.67 pictures, so 616 and 617
    // both pass.
    EXPECT_NEAR(static_cast<double>(file.Pictures), runSeconds * 60, 1.0);
    // A sixtieth of a second is 735 samples at 44100 Hz.
    EXPECT_NEAR(file.SoundSeconds, runSeconds, 1.0 / 60);
    // The game's own mix is in it: the race music and the effects, not silence.
    EXPECT_GT(file.SoundPeak, 0.1);
    std::filesystem::remove_all(folder);
}

TEST(ExportEndToEnd, TheGameHandsItsExportToTheExporterAndAFailedOneLeavesNoFile)
{
    const std::string folder = MakeTempDir("export-fails");
    const std::string game = std::string(DRAVELO_GAME_ROOT) + "/dravelo";
    struct TCase
    {
        // Says is a fragment looked for in the error output, and Video is the path where neither a
        // video nor its ".part" may be found. The exit codes tell an export that failed (1) from a
        // command line that lacks the replay (2).
        const char* Name;
        std::vector<std::string> Args;
        int ExitCode;
        std::string Says;
        std::string Video;
    };
    const std::string noFolder = folder + "/no/such/folder/run.webm";
    const std::string missing = folder + "/missing.dvr";
    const TCase cases[] = {
        {"a video in a folder that is not there",
         {"--replay", kGameOver, "--export", noFolder},
         1,
         "cannot write \"" + noFolder + ".part\"",
         noFolder},
        {"a replay that is not there",
         {"--replay", missing, "--export", folder + "/a.webm"},
         1,
         "dravelo-export: " + missing + ": ",
         folder + "/a.webm"},
        {"no replay to write",
         {"--export", folder + "/b.webm"},
         2,
         "--export needs the --replay",
         folder + "/b.webm"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> argv{game};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        const TProgramRun run = RunProgram(argv, folder, {}, std::chrono::seconds(120));
        ASSERT_FALSE(run.TimedOut);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(c.Video));
        EXPECT_FALSE(std::filesystem::exists(c.Video + ".part"));
    }
    std::filesystem::remove_all(folder);
}

TEST(ExportEndToEnd, AnExportEndedByCtrlCKeepsNoVideoAndLeavesTheSettingsAlone)
{
    // A player's settings in the game root the exporter reads.
    TFreshRoot root("export-stopped");
    const TReplayRun first =
        RunReplayProcess({"--root", root.Dir, "--frames", "600"}, "455 text Ann\n460 press 13\n");
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const std::string config = ReadWholeFile(root.Dir + "/Config.cfg");
    ASSERT_FALSE(config.empty());
    // The game writes its settings aside and renames them in: a file written again is a new file.
    struct stat before
    {
    };
    ASSERT_EQ(stat((root.Dir + "/Config.cfg").c_str(), &before), 0);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file actions run in the child in the order they were added. The change of folder makes
    // the relative "run.webm" land in the root, and only stderr goes into the pipe.
    posix_spawn_file_actions_addchdir_np(&actions, root.Dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> args{std::string(DRAVELO_GAME_ROOT) + "/dravelo-export", kGameOver, "run.webm"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn. The list
    // has to end with a null pointer.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end the pipe cannot report its end, and the second reading
    // loop would not see that the child has gone.
    close(pipeFds[1]);
    // Under way: its first per cent is told.
    std::string line;
    bool underWay = false;
    // The space before the per cent sign matters: "10 %" does not match "1 %". The loop also ends
    // when no further line is got, leaving underWay false.
    while (!underWay && ReadLineWithin(pipeFds[0], std::chrono::seconds(60), line))
        underWay = line.starts_with("Exporting run.webm: 1 %");
    // An EXPECT rather than an ASSERT, so that the child is still stopped and waited for below.
    EXPECT_TRUE(underWay) << line;
    kill(child, SIGINT);
    std::string said;
    // The output is read to its end before waitpid; a child blocked on a full pipe would otherwise
    // not exit.
    while (ReadLineWithin(pipeFds[0], std::chrono::seconds(60), line))
        said += line + "\n";
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by the signal fails here: the exporter has to catch SIGINT, clean up and exit
    // by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find("dravelo-export: the export was stopped"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/run.webm"));
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/run.webm.part"));
    EXPECT_EQ(ReadWholeFile(root.Dir + "/Config.cfg"), config);
    struct stat after
    {
    };
    ASSERT_EQ(stat((root.Dir + "/Config.cfg").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the exporter wrote the settings";
}

// The viewer's "Export video": the watched run handed to dravelo-export, which writes it into the
// videos folder while the game goes on; the game reads its progress until it has ended.
TEST(ExportEndToEnd, TheViewersExportWritesTheWatchedRunIntoTheVideosFolder)
{
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(kGameOver, replay, error)) << error;
    const TFreshRoot root("viewer-export");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    std::filesystem::current_path(root.Dir);
    const std::string videos = root.Dir + "/Videos";
    {
        TExportJob job;
        ASSERT_TRUE(job.Start(replay, videos, error, DRAVELO_GAME_ROOT)) << error;
        int percentSeen = 0;
        // The limit turns an export that hangs into a failed ASSERT on Finished instead of an
        // endless loop.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        while (!job.Finished && std::chrono::steady_clock::now() < giveUpAt)
        {
            job.Poll();
            // Progress may stand still between two polls but not go back: 3, 3, 7 passes and 7, 3
            // fails.
            EXPECT_GE(job.Percent, percentSeen);
            percentSeen = job.Percent;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(job.Finished);
        EXPECT_TRUE(job.Succeeded) << job.Failure;
        EXPECT_EQ(job.Percent, 100);
        EXPECT_EQ(std::filesystem::path(job.Output).parent_path(), videos);
        EXPECT_TRUE(std::filesystem::path(job.Output).filename().string().starts_with("dravelo-Ann-"));
        EXPECT_NEAR(ReadVideoFile(job.Output).Seconds, replay.Steps / 90.0, 1.0 / 60);
    }
    // Without the exporter the player is told which package writes videos, and nothing is made.
    TExportJob missing;
    // The last argument is the folder the exporter is looked for in, here one without it. Start
    // must find that out before it makes the videos folder.
    EXPECT_FALSE(missing.Start(replay, root.Dir + "/Elsewhere", error, root.Dir));
    EXPECT_NE(error.find("the package dravelo-export"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(root.Dir + "/Elsewhere"));
    std::filesystem::current_path(previous);
}

// E while watching starts the export and its band shows over the race; a game that ends before
// the export does leaves nothing half-written in the videos folder.
TEST(ExportEndToEnd, EWhileWatchingShowsTheExportsProgressAndAnUnfinishedOneLeavesNoFile)
{
    const TFreshRoot root("viewer-export-key");
    const std::string home = root.Dir + "/home";
    std::filesystem::create_directories(home);
    // The harness inherits the folders the videos folder is found from.
    const auto saved = [](const char* name)
    {
        // The value is copied because a later setenv may invalidate getenv's pointer. The optional
        // keeps an unset variable apart from an empty one.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> savedHome = saved("HOME"), savedConfig = saved("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    const std::string shots = root.Dir + "/shots";
    const TReplayRun run =
        RunReplayProcess({"--root", root.Dir, "--watch", kGameOver, "--frames", "400", "--shots", shots},
                         "190 shot before\n200 press 69\n400 shot during\n");
    // Restored before the ASSERT below, which would leave the test early with the changed folders
    // still set. A variable that was unset before is unset again.
    for (const auto& [name, value] :
         {std::pair{"HOME", savedHome}, std::pair{"XDG_CONFIG_HOME", savedConfig}})
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Mean of red + green + blue, 0 to 765, over a grid of 100 columns and 18 rows, 1800 points in
    // the band's area. A picture that is empty gives 0 instead of a division by zero.
    const auto bandLight = [&](const std::string& name)
    {
        TRgbaImage shot;
        const std::string bytes = ReadWholeFile(shots + "/" + name + ".png");
        EXPECT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shot)) << name;
        double light = 0;
        int count = 0;
        for (int y = 70; y < 106 && !shot.Empty(); y += 2)
            for (int x = 150; x < 650; x += 5, ++count)
            {
                const uint32_t p = shot.At(x, y);
                // The three low bytes are the colours and the top one, alpha, is left out. As they
                // are summed, their order does not matter.
                light += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF);
            }
        return count ? light / count : 0;
    };
    // The band is a dark plate over the road and the grass, its text and bar lighter than it.
    EXPECT_LT(bandLight("during"), bandLight("before") * 0.6);
    // The folder's presence shows that the export had begun, which gives the emptiness check its
    // meaning; a leftover ".part" would fail that check too.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Videos"));
    EXPECT_TRUE(std::filesystem::is_empty(home + "/Videos"));
}
