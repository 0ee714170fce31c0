// An imported program file: the bytes are an exported "Promo.vsn" with a small assets folder beside it,
// checked and imported into an empty store.
#include "FuzzSupport.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"

namespace {

QString g_programFile;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    const QString folder = FuzzRoot() + QStringLiteral("/export/Promo");
    g_programFile = folder + QStringLiteral("/Promo.vsn");
    // The seeds name these two by their digests, so that their items survive the import:
    // 751aec90462331f57d18868f600f5c00 and 09c0783ccd4ad662de2bf07467a35056.
    const std::uint8_t picture[] = {'p', 'i', 'c', 't', 'u', 'r', 'e', ' ', 'o', 'n', 'e', '\n'};
    const std::uint8_t video[] = {'v', 'i', 'd', 'e', 'o', ' ', 't', 'w', 'o', '\n'};
    WriteBytes(folder + QStringLiteral("/assets/photo.jpg"), picture, sizeof picture);
    WriteBytes(folder + QStringLiteral("/assets/clip.mp4"), video, sizeof video);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearStore();
    if (!WriteBytes(g_programFile, data, size))
        return 0;
    const ImportResult imported = ImportProgramFile(g_programFile);
    if (imported.outcome == ImportOutcome::Imported) {
        // The index entry the import wrote, read back as the list and the editor do.
        FindProgram(imported.name);
    }
    ClearStore();
    return 0;
}
