// Writes the game's sound effects (Sounds/*.wav) and its three tunes (Sounds/1.xm .. 3.xm).
#include "engine/TavixGameSounds.h"
#include "tools/assetgen/Generators.h"
#include "tools/assetgen/audio/Effects.h"
#include "tools/assetgen/audio/Songs.h"
#include "tools/assetgen/audio/WaveWriter.h"
#include "tools/assetgen/audio/XmWriter.h"

#include <string>

namespace
{
void GenerateAudio(const std::filesystem::path& gameRoot)
{
    for (const TGameSoundEntry& entry : kGameSounds)
    {
        const std::filesystem::path file = gameRoot / entry.FileName;
        std::filesystem::create_directories(file.parent_path());
        // The bare file name picks the recipe, so every entry in kGameSounds needs one in
        // Effects.cpp; a stem without a recipe throws and ends the run before any tune is written.
        const std::string stem = file.stem().string();
        WriteFileBytes(file, EncodeWave(synth::ToPcm16(SynthesizeEffect(stem)), synth::kRate));
    }
    // Paired with kGameModules by index: keep the same order, and at least as many tunes as that
    // table has entries.
    const TXmModule modules[] = {MenuMusic(), GameMusic(), LoseMusic()};
    for (size_t i = 0; i < kGameModules.size(); ++i)
        WriteFileBytes(gameRoot / kGameModules[i].FileName, EncodeXm(modules[i]));
}

TAssetGeneratorRegistration registration("audio", &GenerateAudio);
} // namespace
