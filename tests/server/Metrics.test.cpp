// The metrics page on its own address, read back after a few submissions. Debian's prometheus
// package (with promtool) is 96 MB for one check, so the page is parsed here as strictly as
// promtool reads the text format: every line a comment of HELP or TYPE or a sample, every
// sample of a family whose TYPE came first, names and labels as the format allows, histogram
// buckets that only grow and end in +Inf equal to the count.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
// The samples of a page by their name and labels as written ("name{a=\"b\"}"), after checking
// the page line by line; a fault fails the running test.
std::map<std::string, double> ParsePage(const std::string& page)
{
    static const std::regex help(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+)");
    static const std::regex type(
        R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
    static const std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\["\\n])*")(,[a-zA-Z_][a-zA-Z0-9_]*="([^"\\\n]|\\["\\n])*")*\})? (-?[0-9.e+-]+|\+Inf|NaN))");
    std::map<std::string, std::string> types;
    std::set<std::string> helped;
    std::map<std::string, double> samples;
    EXPECT_TRUE(page.ends_with("\n"));
    std::istringstream lines(page);
    std::string lastBucketFamily;
    double lastBucket = -1;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (std::regex_match(line, match, help))
        {
            EXPECT_TRUE(helped.insert(match[1]).second) << "HELP twice: " << line;
            continue;
        }
        if (std::regex_match(line, match, type))
        {
            EXPECT_TRUE(types.emplace(match[1], match[2]).second) << "TYPE twice: " << line;
            continue;
        }
        if (!std::regex_match(line, match, sample))
        {
            ADD_FAILURE() << "not a line of the text format: " << line;
            continue;
        }
        std::string family = match[1];
        for (const char* suffix : {"_bucket", "_sum", "_count"})
            if (!types.count(family) && family.ends_with(suffix))
                family.resize(family.size() - std::string(suffix).size());
        EXPECT_TRUE(types.count(family)) << "a sample before its TYPE: " << line;
        const std::string key = line.substr(0, line.rfind(' '));
        EXPECT_TRUE(samples.emplace(key, std::stod(line.substr(line.rfind(' ') + 1))).second)
            << "twice: " << line;
        if (types[family] == "histogram" && std::string(match[1]).ends_with("_bucket"))
        {
            const double value = samples[key];
            if (family == lastBucketFamily)
            {
                EXPECT_GE(value, lastBucket) << line;
            }
            lastBucketFamily = family;
            lastBucket = value;
        }
        if (types[family] == "counter" && !std::string(match[1]).ends_with("_total"))
            ADD_FAILURE() << "a counter's name ends in _total: " << line;
    }
    for (const auto& [name, kind] : types)
        if (kind == "histogram")
        {
            EXPECT_EQ(samples[name + "_bucket{le=\"+Inf\"}"], samples[name + "_count"]) << name;
        }
    return samples;
}
} // namespace

TEST(ScoreServerMetrics, TheMetricsAddressCountsRequestsScoresRefusalsAndRateLimits)
{
    TScoreServerProcess server(
        {"--trust-replays", "--scores-per-minute", "4", "--metrics-bind", "127.0.0.1:0"}, TStoreKind::Sqlite,
        true);
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    // The start line names where the metrics are.
    const std::string log = server.Log();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex(R"( metrics=(127\.0\.0\.1:[0-9]+))"))) << log;
    const std::string metrics = "http://" + found[1].str();

    ASSERT_EQ(SendScoreWithToken(server, "Ann", 120, RecordedReplay("Ann", 120)), 200);
    ASSERT_EQ(SendScoreWithToken(server, "Bob", 300, RecordedReplay("Bob", 310)), 400);
    ASSERT_EQ(SendScoreWithToken(server, "Cid", 100, RecordedReplay("Cid", 100)), 200);
    // Refused from its head once the store was asked (a token it never handed out): counted too.
    std::string line = "type=0|name=Eve|score=10|key=D|p=0123456789abcdef0123456789abcdef|add=|z=";
    while (line.size() % 5 != 0)
        line += '0';
    std::string refusal;
    ASSERT_EQ(
        HttpStatusPost(server.Address + "/cgi/version.pl?hs&prg=Dravelo&inf=" + BitTextCoder::Encode(line),
                       RecordedReplay("Eve", 10), refusal),
        400)
        << refusal;
    ASSERT_EQ(SendScoreWithToken(server, "Dee", 100, RecordedReplay("Dee", 100)), 429);

    std::string page;
    ASSERT_EQ(HttpStatusGet(metrics + "/metrics", page), 200);
    const std::map<std::string, double> samples = ParsePage(page);
    const std::map<std::string, double> expected{
        {"dravelo_scored_requests_total{asked=\"version\",status=\"200\"}", 4},
        {"dravelo_scored_requests_total{asked=\"score\",status=\"200\"}", 2},
        {"dravelo_scored_requests_total{asked=\"score\",status=\"400\"}", 2},
        {"dravelo_scored_requests_total{asked=\"score\",status=\"429\"}", 1},
        {"dravelo_scored_request_duration_seconds_count", 9},
        {"dravelo_scored_scores_stored_total", 2},
        {"dravelo_scored_scores_refused_total{reason=\"the replay is not of this score\"}", 1},
        {"dravelo_scored_rate_limited_total{asked=\"scores\"}", 1},
        {"dravelo_scored_store_errors_total", 0},
        {"dravelo_scored_reruns_queued", 0},
        {"dravelo_scored_reruns_running", 0},
    };
    for (const auto& [key, value] : expected)
    {
        ASSERT_TRUE(samples.count(key)) << key << "\n" << page;
        EXPECT_EQ(samples.at(key), value) << key;
    }
    EXPECT_GE(samples.at("dravelo_scored_open_connections"), 0) << page;
    EXPECT_TRUE(samples.count("dravelo_scored_rerun_cpu_seconds_total"));

    // Each address serves only its own: no metrics on the game's, no game on the metrics'.
    std::string body;
    EXPECT_EQ(HttpStatusGet(server.Address + "/metrics", body), 404);
    EXPECT_EQ(HttpStatusGet(metrics + ScoreClient::kVersionPath, body), 404);
}
