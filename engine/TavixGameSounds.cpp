/*
 * Sets up two stereo audio paths, then copies the effect and module tables into the sound
 * component's lists.
 */
#include "engine/TavixGameSounds.h"

void ConfigureGameSounds(TTavixSound3D& sound3D)
{
    TAudioPathListItem& path = sound3D.AudioPathList().Add();
    path.Name = "path";
    path.AudioPathType = aptStereo;
    path.Pool = false;
    path.Channels = 32;
    path.SetFrequency(22050);
    // Has to be the second path added to an empty list, because kSirenPath is the fixed index 1.
    TAudioPathListItem& siren = sound3D.AudioPathList().Add();
    siren.Name = "sirenpath";
    siren.AudioPathType = aptStereo;
    siren.Channels = 1;
    siren.SetFrequency(22050);
    for (const TGameSoundEntry& entry : kGameSounds)
    {
        TSoundListItem& sound = sound3D.SoundList().Add();
        sound.Name = entry.Name;
        sound.FileName = entry.FileName;
        sound.Volume = entry.Volume;
        // Matched by the name in kGameSounds: renaming that entry alone would leave the siren
        // without its loop and its own path.
        if (sound.Name == "siren")
        {
            // One loop through a police car's whole approach, never restarted on top of itself.
            sound.SetLoop(true);
            sound.AudioPathIndex = kSirenPath;
        }
    }
    for (const TGameModuleEntry& entry : kGameModules)
    {
        TModListItem& module = sound3D.ModList().Add();
        module.Name = entry.Name;
        module.FileName = entry.FileName;
        module.Loop = true;
    }
}
