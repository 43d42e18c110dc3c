/*
 * Builds configs in memory for tests and moves them through a root's config file with SaveConfig
 * and LoadConfig, the game's own code in both directions.
 */
#include "tests/support/StoredConfig.h"

TStoredConfig OneProfile(const std::string& name)
{
    TStoredConfig config;
    // The same name goes into the options and into slot 0, which makes the current player the one
    // stored profile.
    config.Options.CurrentPlayerName = name;
    config.Profiles.Players[0].Name = name;
    config.Profiles.PlayerCount = 1;
    return config;
}

TStoredConfig ZeroTable()
{
    TStoredConfig config;
    for (THighScoreEntry& entry : config.Scores)
        entry.ScoreText = "0";
    return config;
}

::testing::AssertionResult WriteStoredConfig(const std::filesystem::path& root, TStoredConfig config)
{
    std::string error;
    if (!SaveConfig((root / kConfigFileName).string(), {config.Options, config.Scores, config.Profiles},
                    error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

TStoredConfig ReadStoredConfig(const std::filesystem::path& root, TConfigReadResult* read)
{
    TStoredConfig config;
    // Loading fills config in place, so what it leaves untouched keeps the constructor's values.
    const TConfigReadResult result =
        LoadConfig((root / kConfigFileName).string(), {config.Options, config.Scores, config.Profiles});
    if (read)
        *read = result;
    return config;
}
