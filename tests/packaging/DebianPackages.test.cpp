// The Debian packages on this very system: installed, removed and purged with apt as an operator
// would, as root, and what each step leaves; and the score server's PostgreSQL set-up run as its
// README says, against a cluster of the test's own. These change the system, so they run only as
// root, one at a time across every test process of the machine, and never where Dravelo is
// already installed.
#include "tests/support/DebianPackages.h"
#include "tests/support/GameProcess.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

extern char** environ;

namespace
{
const char* const kPackages[] = {"dravelo", "dravelo-data", "dravelo-server"};
constexpr const char* kUser = "dravelo-scored";

TProgramRun Run(const std::vector<std::string>& argv, const TEnvironmentChanges& changes = {})
{
    return RunProgram(argv, "/", changes, std::chrono::seconds(300), TErrorOutput::WithOutput);
}

// dpkg's two-letter state of a package: "ii" installed, "rc" removed with its conffiles kept,
// "" when dpkg has no trace of it.
std::string PackageState(const std::string& package)
{
    const TProgramRun query = Run({"dpkg-query", "-W", "-f=${db:Status-Abbrev}", package});
    if (query.ExitCode != 0 || query.Out.size() < 2 || query.Out.starts_with("un"))
        return "";
    return query.Out.substr(0, 2);
}

TProgramRun Apt(std::vector<std::string> args)
{
    args.insert(args.begin(), {"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"});
    return Run(args, {{"DEBIAN_FRONTEND", "noninteractive"}});
}

// Purges those of the packages dpkg still knows: apt knows a package installed from a file only
// while it is on the system, and refuses the whole command for a name it does not know.
TProgramRun Purge(const std::vector<std::string>& packages)
{
    std::vector<std::string> args{"purge"};
    for (const std::string& package : packages)
        if (!PackageState(package).empty())
            args.push_back(package);
    return Apt(args);
}

// The three packages installed on the system for one test, purged again at its end whatever
// happened. Holds a lock that every test process of the machine takes for this.
struct TInstalledPackages
{
    TInstalledPackages()
    {
        LockFd = open("/run/lock/dravelo-package-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (LockFd < 0 || flock(LockFd, LOCK_EX) != 0)
        {
            Refused = "cannot take the lock of the package tests";
            return;
        }
        for (const char* package : kPackages)
            if (!PackageState(package).empty())
            {
                Refused = std::string(package) + " is on this system already; the test leaves it alone";
                return;
            }
        if (Debs.Files.size() != 4)
        {
            Failure = "cpack made no packages: " + Debs.CpackOutput;
            return;
        }
        const TProgramRun install = Apt({"install", Debs.Files.at("dravelo-data"), Debs.Files.at("dravelo"),
                                         Debs.Files.at("dravelo-server")});
        Installed = true;
        if (install.ExitCode != 0)
            Failure = "apt-get install failed: " + install.Out;
    }
    ~TInstalledPackages()
    {
        if (Installed)
            Purge({"dravelo", "dravelo-server", "dravelo-data"});
        if (LockFd >= 0)
            close(LockFd);
    }
    TInstalledPackages(const TInstalledPackages&) = delete;
    TInstalledPackages& operator=(const TInstalledPackages&) = delete;

    TDebianPackages Debs;
    int LockFd = -1;
    bool Installed = false;
    // Why the test does not run here; why it failed.
    std::string Refused;
    std::string Failure;
};

#define INSTALL_PACKAGES_OR_SKIP(name)                                                                       \
    if (geteuid() != 0)                                                                                      \
        GTEST_SKIP() << "installing packages needs root";                                                    \
    TInstalledPackages name;                                                                                 \
    if (!name.Refused.empty())                                                                               \
        GTEST_SKIP() << name.Refused;                                                                        \
    ASSERT_EQ(name.Failure, "")

bool IsLinkTo(const fs::path& link, const fs::path& target)
{
    std::error_code ec;
    return fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == target;
}

// A program started in the background (setpriv, not runuser, to run it as another user: runuser
// stays the parent and ends a program that takes its time to stop) with its output in a file, ended with
// SIGTERM and waited for with the object.
struct TBackgroundProgram
{
    TBackgroundProgram(const std::vector<std::string>& argv, const std::string& folder,
                       const std::vector<std::string>& extraEnvironment)
        : Dir(MakeTempDir("background"))
    {
        chmod(Dir.c_str(), 0755);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> args, envp;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        const std::string out = Dir + "/out.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&Pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TBackgroundProgram()
    {
        Stop();
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    TBackgroundProgram(const TBackgroundProgram&) = delete;
    TBackgroundProgram& operator=(const TBackgroundProgram&) = delete;

    std::string Output() const { return ReadWholeFile(Dir + "/out.txt"); }

    // Waits up to the time given for the text in the output; false when it did not come or the
    // program ended first.
    bool WaitFor(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Output().find(text) != std::string::npos)
                return true;
            int status = 0;
            if (Pid < 0 || waitpid(Pid, &status, WNOHANG) == Pid)
            {
                Pid = -1;
                return Output().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The exit code, 128 + signal when a signal ended it; -1 when it had ended before.
    int Stop()
    {
        if (Pid < 0)
            return -1;
        kill(Pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(Pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(Pid, SIGKILL);
                waitpid(Pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string Dir;
    pid_t Pid = -1;
};

// The port the server prints it listens on, 0 when it printed none.
int ListeningPort(const std::string& output)
{
    const std::string mark = "listening on http://127.0.0.1:";
    const size_t at = output.find(mark);
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + mark.size());
}
} // namespace

TEST(PackageInstall, EachPackageInstallsRemovesAndPurgesLeavingWhatDebianLeaves)
{
    INSTALL_PACKAGES_OR_SKIP(packages);
    for (const char* package : kPackages)
    {
        EXPECT_EQ(PackageState(package), "ii") << package;
    }

    // Installed: the programs, the data, the settings, the units; the service's user and its
    // state folder; the service enabled.
    for (const char* file :
         {"/usr/games/dravelo", "/usr/bin/dravelo-scored", "/usr/share/dravelo/Data/data1.oil",
          "/usr/share/dravelo/Sounds/1.xm", "/etc/dravelo-scored/dravelo-scored.conf",
          "/lib/systemd/system/dravelo-scored.service", "/lib/systemd/system/dravelo-scored@.service"})
    {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    const passwd* user = getpwnam(kUser);
    ASSERT_NE(user, nullptr) << "no user " << kUser;
    EXPECT_LT(user->pw_uid, 1000u) << "not a system user";
    EXPECT_STREQ(user->pw_shell, "/usr/sbin/nologin");
    EXPECT_STREQ(user->pw_dir, "/var/lib/dravelo-scored");
    EXPECT_NE(getgrnam(kUser), nullptr);
    struct stat state
    {
    };
    ASSERT_EQ(stat("/var/lib/dravelo-scored", &state), 0);
    EXPECT_EQ(state.st_uid, user->pw_uid);
    EXPECT_EQ(state.st_mode & 0777, 0750u);
    const fs::path wants = "/etc/systemd/system/multi-user.target.wants/dravelo-scored.service";
    EXPECT_TRUE(IsLinkTo(wants, "/lib/systemd/system/dravelo-scored.service"));

    // The installed server runs as its user on the unit's database, finding the installed data.
    {
        TBackgroundProgram server({"setpriv", "--reuid", kUser, "--regid", kUser, "--init-groups",
                                   "/usr/bin/dravelo-scored", "--port", "0", "--db",
                                   "/var/lib/dravelo-scored/scores.db"},
                                  "/var/lib/dravelo-scored", {});
        ASSERT_TRUE(server.WaitFor("listening on", std::chrono::seconds(60))) << server.Output();
        std::string answer =
            RawExchange(ListeningPort(server.Output()),
                        "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_NE(answer.find("OK|Dravelo|"), std::string::npos) << answer;
        EXPECT_EQ(server.Stop(), 0) << server.Output();
    }
    EXPECT_TRUE(fs::is_regular_file("/var/lib/dravelo-scored/scores.db"));

    // The game removed: its program and desktop files go; the data stays for the server.
    ASSERT_EQ(Apt({"remove", "dravelo"}).ExitCode, 0);
    EXPECT_EQ(PackageState("dravelo"), "");
    EXPECT_FALSE(fs::exists("/usr/games/dravelo"));
    EXPECT_FALSE(fs::exists("/usr/share/applications/" DRAVELO_APP_ID ".desktop"));
    EXPECT_TRUE(fs::is_regular_file("/usr/share/dravelo/Data/data1.oil"));

    // The server removed: the program goes and the service is masked; the settings, the scores
    // and the user stay.
    ASSERT_EQ(Apt({"remove", "dravelo-server"}).ExitCode, 0);
    EXPECT_EQ(PackageState("dravelo-server"), "rc");
    EXPECT_FALSE(fs::exists("/usr/bin/dravelo-scored"));
    EXPECT_FALSE(fs::exists("/lib/systemd/system/dravelo-scored.service"));
    EXPECT_TRUE(IsLinkTo("/etc/systemd/system/dravelo-scored.service", "/dev/null"));
    EXPECT_TRUE(fs::is_regular_file("/etc/dravelo-scored/dravelo-scored.conf"));
    EXPECT_TRUE(fs::is_regular_file("/var/lib/dravelo-scored/scores.db"));

    // The server purged: settings, state folder, mask and enablement go; the user stays.
    ASSERT_EQ(Purge({"dravelo-server"}).ExitCode, 0);
    EXPECT_EQ(PackageState("dravelo-server"), "");
    for (const char* path :
         {"/etc/dravelo-scored", "/var/lib/dravelo-scored", "/etc/systemd/system/dravelo-scored.service"})
    {
        EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants)));
    EXPECT_NE(getpwnam(kUser), nullptr);

    // The data purged: nothing of the game is left.
    ASSERT_EQ(Purge({"dravelo-data", "dravelo"}).ExitCode, 0);
    for (const char* package : kPackages)
    {
        EXPECT_EQ(PackageState(package), "") << package;
    }
    for (const char* path : {"/usr/share/dravelo", "/usr/share/doc/dravelo", "/usr/share/doc/dravelo-data",
                             "/usr/share/doc/dravelo-server", "/usr/share/dravelo-server"})
    {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

// The README's PostgreSQL commands, run as written (as root) against a cluster of the test's own
// that authenticates its socket's users as Debian's does (peer), then the installed server run
// as the package's user with the store the package's drop-in names.
TEST(PackageInstall, ReadmePostgresSetUpWorksAsWritten)
{
    INSTALL_PACKAGES_OR_SKIP(packages);
    const passwd* owner = getpwnam("postgres");
    ASSERT_NE(owner, nullptr) << "no user postgres (scripts/setup installs postgresql)";
    std::string binDir;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql"))
        if (fs::exists(entry.path() / "bin/initdb"))
            binDir = std::max(binDir, (entry.path() / "bin").string());
    ASSERT_FALSE(binDir.empty());

    // The commands: every root command of README.Debian's PostgreSQL section that talks to the
    // cluster; the README of the source says the same.
    const std::string readme = ReadWholeFile("/usr/share/doc/dravelo-server/README.Debian");
    const std::string sourceReadme = ReadWholeFile(fs::path(DRAVELO_SOURCE_DIR) / "README.md");
    std::vector<std::string> commands;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("    runuser -u postgres -- create"))
            commands.push_back(line.substr(4));
    ASSERT_EQ(commands.size(), 2u) << readme;
    for (const std::string& command : commands)
    {
        EXPECT_NE(sourceReadme.find(command), std::string::npos) << command;
    }

    const std::string cluster = MakeTempDir("pg-deploy");
    ASSERT_EQ(chown(cluster.c_str(), owner->pw_uid, owner->pw_gid), 0);
    chmod(cluster.c_str(), 0755);
    const std::string data = cluster + "/data";
    const std::string port = "5432";
    const TEnvironmentChanges atCluster{{"PGHOST", cluster}, {"PGPORT", port}};
    const auto asPostgres = [&](std::vector<std::string> argv)
    {
        argv.insert(argv.begin(), {"runuser", "-u", "postgres", "--"});
        return RunProgram(argv, cluster, atCluster, std::chrono::seconds(120), TErrorOutput::WithOutput);
    };
    const TProgramRun initdb =
        asPostgres({binDir + "/initdb", "-D", data, "-U", "postgres", "--auth-local=peer",
                    "--auth-host=reject", "--no-sync", "--no-instructions"});
    ASSERT_EQ(initdb.ExitCode, 0) << initdb.Out;
    const TProgramRun start =
        asPostgres({binDir + "/pg_ctl", "-D", data, "-l", cluster + "/server.log", "-w", "-o",
                    "-p " + port + " -k " + cluster + " -c listen_addresses= -c fsync=off", "start"});
    struct TStopCluster
    {
        std::function<void()> Stop;
        ~TStopCluster() { Stop(); }
    } stopCluster{[&]
                  {
                      asPostgres({binDir + "/pg_ctl", "-D", data, "-m", "immediate", "-w", "stop"});
                      std::error_code ignored;
                      fs::remove_all(cluster, ignored);
                  }};
    ASSERT_EQ(start.ExitCode, 0) << start.Out << ReadWholeFile(cluster + "/server.log");

    for (const std::string& command : commands)
    {
        const TProgramRun run = RunProgram({"sh", "-c", command}, "/", atCluster, std::chrono::seconds(120),
                                           TErrorOutput::WithOutput);
        EXPECT_EQ(run.ExitCode, 0) << command << "\n" << run.Out;
    }

    // The store the drop-in gives the unit.
    const std::string dropIn = ReadWholeFile("/usr/share/dravelo-server/postgresql.conf");
    const std::string setting = "\nEnvironment=DRAVELO_SCORED_DB=";
    const size_t at = dropIn.find(setting);
    ASSERT_NE(at, std::string::npos) << dropIn;
    const std::string uri =
        dropIn.substr(at + setting.size(), dropIn.find('\n', at + 1) - at - setting.size());
    EXPECT_EQ(uri, "postgresql:///dravelo-scored");

    {
        TBackgroundProgram server({"setpriv", "--reuid", kUser, "--regid", kUser, "--init-groups",
                                   "/usr/bin/dravelo-scored", "--port", "0", "--db", uri},
                                  "/var/lib/dravelo-scored", {"PGHOST=" + cluster, "PGPORT=" + port});
        ASSERT_TRUE(server.WaitFor("listening on", std::chrono::seconds(60))) << server.Output();
        const std::string answer =
            RawExchange(ListeningPort(server.Output()),
                        "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_NE(answer.find("OK|Dravelo|"), std::string::npos) << answer;
        EXPECT_EQ(server.Stop(), 0) << server.Output();
    }
    // The server made its tables as the role of its own user, in the database the README made.
    const TProgramRun tables = asPostgres({"psql", "-d", "dravelo-scored", "-tAc",
                                           "SELECT tableowner FROM pg_tables WHERE tablename = 'scores'"});
    EXPECT_EQ(tables.Out, "dravelo-scored\n");
}
