#pragma once

// dravelo-scored admin [--db FILE|URI] [--root DIR] COMMAND ...: the operator's commands on a
// store that servers may be using at that very moment.
//   list [--day YYYY-MM-DD] [--name NAME] [--limit K]   scores, newest first
//   show ID                                               one score in full
//   delete ID...                                          scores with their replays
//   ban ADDRESS / unban ADDRESS / bans                    refused clients
//   recheck [ID...]                                       re-runs stored replays with this build
// Returns the exit code: 0 when every command's target was there (and every re-run verified),
// 1 when not, 2 for a command line it cannot read.
int RunAdmin(int argc, char** argv);
