// Feeds arbitrary bytes to the archive reader, with the pictures decoded as the game
// decodes them while it reads.
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto check = [](size_t, const TOilPicture& picture)
    {
        TRgbaImage image;
        if (picture.ClassName == kOilPngClass)
            return DecodePng(picture.Data.data(), picture.Data.size(), image);
        return DecodeBitmap(picture.Data.data(), picture.Data.size(), image);
    };
    const TOilReadResult result = ReadOilArchive(data, size, check);
    // What was read must survive being written and read again unchanged.
    if (result.Ok)
    {
        const auto again = WriteOilArchive(result.Items);
        const TOilReadResult second = ReadOilArchive(again.data(), again.size());
        if (!second.Ok || !(second.Items == result.Items))
            __builtin_trap();
    }
    return 0;
}
