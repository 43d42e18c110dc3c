#pragma once

#include <string>

// A throwaway PostgreSQL cluster for the tests of this process: initdb into a temporary folder
// (as the user "postgres" when the tests run as root, since PostgreSQL refuses root), its own
// port on 127.0.0.1, trust authentication on loopback only. Started on first use; stopped and
// removed when the process ends.
class TPostgresCluster
{
public:
    static TPostgresCluster& Shared();

    // Empty when the cluster runs; otherwise why it does not.
    const std::string& Error() const { return Failure; }

    // A connection URI of a new, empty database of the cluster.
    std::string NewDatabase();

    // Sends the signal to the server and every process it started (SIGSTOP: a database that
    // hangs, SIGCONT: back again); false when the server's process is not known.
    bool SignalAll(int signal);

    ~TPostgresCluster();
    TPostgresCluster(const TPostgresCluster&) = delete;
    TPostgresCluster& operator=(const TPostgresCluster&) = delete;

private:
    TPostgresCluster();
    std::string Dir;
    std::string BinDir;
    int Port = 0;
    int Databases = 0;
    bool Started = false;
    std::string Failure;
};
