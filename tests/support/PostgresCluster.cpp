/*
 * Brings up one PostgreSQL server for the test process and creates numbered databases on it. The
 * constructor finds the programs, makes a folder, runs initdb and then pg_ctl; a step that fails
 * leaves its reason in Failure and Started false, and NewDatabase and SignalAll refuse to work
 * unless Started is true. The programs run through RunAsOwner, which collects their output in
 * tools.log so that a failure message can quote it. The destructor stops the server before it
 * removes the folder.
 */
#include "tests/support/PostgresCluster.h"

#include "platform/ProcessArguments.h"
#include "tests/support/ReplayProcess.h"

#include <libpq-fe.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{
// Runs a PostgreSQL program to its end, as the cluster's owner; true when it succeeded.
bool RunAsOwner(std::vector<std::string> args, const std::string& dir)
{
    const std::string log = dir + "/tools.log";
    // runuser can switch users only for root, so otherwise the program runs as the test's own
    // user. Either way args[0] must be a full path, because posix_spawn does not search PATH.
    if (geteuid() == 0)
        args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
    const std::vector<char*> argv = ArgumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Has to follow the open above: descriptor 2 becomes a copy of whatever 1 is at that moment,
    // so both streams end in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The owner may not be allowed into the test's own working folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Binds to port 0, which lets the kernel pick a free port, and reads the choice back with
// getsockname. Once the socket is closed nothing reserves the port. The result is 0 when bind or
// getsockname fails.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// The newest installed server's programs (Debian keeps them out of PATH).
std::string FindBinDir()
{
    std::string best;
    // With an error code passed in, a missing folder gives an empty loop instead of an exception,
    // and the function returns an empty string.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ignored))
        if (fs::exists(entry.path() / "bin" / "initdb") && entry.path().string() > best)
            best = entry.path().string();
    return best.empty() ? best : best + "/bin";
}

} // namespace

TPostgresCluster& TPostgresCluster::Shared()
{
    // Built by the first call and destroyed at normal process exit, which is when the server is
    // stopped.
    static TPostgresCluster cluster;
    return cluster;
}

TPostgresCluster::TPostgresCluster()
{
    BinDir = FindBinDir();
    if (BinDir.empty())
    {
        Failure = "no PostgreSQL server installed (scripts/setup installs Debian's postgresql)";
        return;
    }
    Dir = MakeTempDir("pg");
    if (geteuid() == 0)
    {
        // The new folder belongs to root here, so it is handed to postgres, the user who has to
        // write in it.
        const passwd* owner = getpwnam("postgres");
        if (!owner || chown(Dir.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        {
            Failure = "no user postgres to run the cluster as";
            return;
        }
    }
    chmod(Dir.c_str(), 0700);
    const std::string data = Dir + "/data";
    // No fsync: the cluster lives for one test process, and a crash of it loses nothing of worth.
    if (!RunAsOwner({BinDir + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8",
                     "--no-sync", "--no-instructions"},
                    Dir))
    {
        Failure = "initdb failed: " + ReadWholeFile(Dir + "/tools.log");
        return;
    }
    // Another test process may take the free port between the look and the start: try again.
    for (int attempt = 0; attempt < 3 && !Started; ++attempt)
    {
        Port = FreeLoopbackPort();
        // With -w, pg_ctl reports success only once the server is up, waiting at most 60 seconds
        // per attempt. -k puts the Unix socket into the cluster's own folder.
        Started =
            RunAsOwner({BinDir + "/pg_ctl", "-D", data, "-l", Dir + "/server.log", "-w", "-t", "60", "-o",
                        "-p " + std::to_string(Port) + " -k " + Dir +
                            " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200",
                        "start"},
                       Dir);
    }
    if (!Started)
        Failure = "the cluster did not start: " + ReadWholeFile(Dir + "/tools.log") +
                  ReadWholeFile(Dir + "/server.log");
}

TPostgresCluster::~TPostgresCluster()
{
    // Immediate mode skips an orderly shutdown, as the data is deleted next; -w waits for the
    // server to end before its folder goes.
    if (Started)
        RunAsOwner({BinDir + "/pg_ctl", "-D", Dir + "/data", "-m", "immediate", "-w", "stop"}, Dir);
    if (!Dir.empty())
    {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
}

bool TPostgresCluster::SignalAll(int signal)
{
    if (!Started)
        return false;
    // The first line of postmaster.pid is the server's process; its children are the backends.
    std::ifstream pidFile(Dir + "/data/postmaster.pid");
    // Zero and negative numbers are refused because kill would take them for process groups.
    pid_t server = 0;
    if (!(pidFile >> server) || server <= 0)
        return false;
    std::vector<pid_t> all = {server};
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its last ')'.
        const std::string stat = ReadWholeFile(entry.path() / "stat");
        // For "812 (postgres: x) S 800 ...", close + 2 skips the bracket and the blank, so state
        // is S and parent 800. A process that ended meanwhile gives no text and is passed over.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == server)
            all.push_back(static_cast<pid_t>(std::stol(name)));
    }
    bool sent = true;
    // kill stands before the &&, so each process gets the signal even after one call has failed.
    for (const pid_t pid : all)
        sent = kill(pid, signal) == 0 && sent;
    return sent;
}

std::string TPostgresCluster::NewDatabase()
{
    if (!Started)
        return "";
    const std::string base = "postgresql://postgres@127.0.0.1:" + std::to_string(Port) + "/";
    std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb((base + "postgres").c_str()), &PQfinish);
    const std::string name = "scores" + std::to_string(++Databases);
    std::unique_ptr<PGresult, decltype(&PQclear)> created(
        PQexec(db.get(), ("CREATE DATABASE " + name).c_str()), &PQclear);
    // A failed connection also ends here, since PQexec gives no good result on it. The message
    // goes into Failure, where the caller reads it through Error().
    if (PQresultStatus(created.get()) != PGRES_COMMAND_OK)
    {
        Failure = PQerrorMessage(db.get());
        return "";
    }
    return base + name;
}
