// A fax job printed the way the user-interface library drives it: a printer
// DC made with CreateDCW for a job DEVMODE that says fax, the fax escapes sent
// with ExtEscape at the points of the document where that library sends them,
// the batch and common files named in the user's temporary directory, and
// the job read back from the printer's port with the job reader.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/fax_escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/fax_capture.h"
#include "support/job_lines.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/escape_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace faxtest {

using entrytest::Esc;
using entrytest::FieldText;
using entrytest::kPrinter;
using entrytest::WideBuffer;

template <typename T> int EscIn(HDC dc, ULONG code, const T& value) {
    return Esc(dc, code, sizeof value, &value, 0, nullptr);
}

inline int EscNone(HDC dc, ULONG code) {
    return Esc(dc, code, 0, nullptr, 0, nullptr);
}

// One destination row: the fax number and its three flag bytes.
struct Destination {
    const char* number;
    BYTE ecm, overseas, v34;
};

inline PHONEBOOK_BLOCK Phonebook(const std::vector<Destination>& rows) {
    PHONEBOOK_BLOCK block{};
    block.count = static_cast<LONG>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        PHONEBOOK_ENTRY& e = block.entries[i];
        memcpy(e.name, "Name", 4);
        memcpy(e.faxNumber, rows[i].number, strnlen(rows[i].number, sizeof e.faxNumber));
        e.ecm = rows[i].ecm;
        e.overseas = rows[i].overseas;
        e.v34 = rows[i].v34;
    }
    return block;
}

// The cover page's state as the sender builds it from the job settings block.
inline COVER_PAGE_STATE CoverStateOf(const PDEV& p) {
    COVER_PAGE_STATE s{};
    auto slot = [](short v) { return WORD_SLOT{static_cast<WORD>(v), 0}; };
    s.signature = p.signature;
    s.flags = p.flags;
    s.pageCounter = p.pageCounter;
    s.openCopies = slot(p.openCopies);
    s.cellX = p.cellX;
    s.cellY = p.cellY;
    s.overlayMode = p.overlayMode;
    s.recordType = p.recordType;
    s.orderMode = static_cast<WORD>(p.orderMode);
    s.section = slot(p.section);
    s.scale = p.scale;
    const DRV_DEVMODE& dm = p.devmode;
    DEVMODEW pub, mirror;
    memcpy(&pub, &dm.dmPublic, sizeof pub);
    memcpy(&mirror, reinterpret_cast<const BYTE*>(&dm) + offsetof(DRV_DEVMODE, PublicMirror), sizeof mirror);
    const short pubFields[7] = {pub.dmOrientation, pub.dmPaperSize, pub.dmPaperLength,  pub.dmPaperWidth,
                                pub.dmScale,       pub.dmCopies,    pub.dmDefaultSource};
    const short mirrorFields[7] = {mirror.dmOrientation,  mirror.dmPaperSize, mirror.dmPaperLength,
                                   mirror.dmPaperWidth,   mirror.dmScale,     mirror.dmCopies,
                                   mirror.dmDefaultSource};
    for (int i = 0; i < 7; ++i) {
        s.publicFields[i] = slot(pubFields[i]);
        s.mirrorFields[i] = slot(mirrorFields[i]);
    }
    s.publicDuplex = slot(pub.dmDuplex);
    s.publicCollate = slot(pub.dmCollate);
    s.publicYResolution = slot(pub.dmYResolution);
    s.mirrorDuplex = slot(mirror.dmDuplex);
    s.mirrorCollate = slot(mirror.dmCollate);
    s.mirrorYResolution = slot(mirror.dmYResolution);
    s.drawingFlag = p.drawingFlag;
    s.watermarkMode = p.watermarkMode;
    s.pageOrientation = static_cast<WORD>(p.pageOrientation);
#define FROM_DEVMODE(field)                                                                                  \
    memcpy(&s.field, reinterpret_cast<const BYTE*>(&dm) + offsetof(DRV_DEVMODE, field), sizeof s.field)
    FROM_DEVMODE(OutputPrintAreaDots);
    FROM_DEVMODE(OutputPrintArea);
    FROM_DEVMODE(PaperPrintAreaDots);
    FROM_DEVMODE(PaperPrintArea);
    FROM_DEVMODE(UserPaperPrintAreaDots);
    FROM_DEVMODE(lpOutputPaper);
    FROM_DEVMODE(MediaSource);
    FROM_DEVMODE(PaperSizeDots);
    FROM_DEVMODE(OutputSizeDots);
    FROM_DEVMODE(lpOutputTray);
    FROM_DEVMODE(OutputPaperWidth);
    FROM_DEVMODE(OutputPaperLength);
    FROM_DEVMODE(Zoom);
#undef FROM_DEVMODE
    s.Layout_Check = dm.Layout_Check;
    s.lpLayout = dm.lpLayout;
    s.lpOrder = dm.lpOrder;
    s.bStoreOrder = dm.bStoreOrder;
    s.Booklet_Check = dm.Booklet_Check;
    s.ZoomCheck = dm.ZoomCheck;
    s.lpLayout_Select = dm.lpLayout_Select;
    s.lpOverlay = dm.lpOverlay;
    s.bOverlayIndex = dm.bOverlayIndex;
    s.OverlayPrompt = dm.OverlayPrompt;
    s.lpWatermarkOrder = dm.lpWatermarkOrder;
    s.Watermark_Use = dm.Watermark_Use;
    s.bWatermarkIndex = dm.bWatermarkIndex;
    s.FirstPageOnly = dm.FirstPageOnly;
    s.lpPDLType = dm.lpPDLType;
    memcpy(s.layoutArea, p.layoutArea, sizeof s.layoutArea);
    return s;
}

class FaxJob : public entrytest::EscapeTest {
  protected:
    // The job DEVMODE of a PC fax (fax resolution 200), with or without a
    // cover sheet.
    void MakeFax(bool coverSheet) {
        (*devmode)->lpOutput = 1;
        (*devmode)->lpQuality = 200;
        (*devmode)->CoverSheet = coverSheet ? 1 : 0;
    }

    // One page with a black rectangle.
    void DrawPage(int left) {
        ASSERT_EQ(StartPage(dc), 1);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, left, 100, left + 200, 300);
        ASSERT_EQ(EndPage(dc), 1);
    }

    // The temporary directory and a new file in it with the prefix; the name
    // without the directory.
    std::u16string TempDirectory() {
        WCHAR dir[MAX_PATH] = {};
        EXPECT_GT(GetTempPathW(MAX_PATH, dir), 0u);
        return dir;
    }
    std::u16string NewTempFile(const char16_t* prefix) {
        WCHAR path[MAX_PATH] = {};
        EXPECT_NE(GetTempFileNameW(TempDirectory().c_str(), prefix, 0, path), 0u);
        std::u16string full = path;
        return full.substr(full.rfind(u'\\') + 1);
    }
    int SetTempDirectory(const std::u16string& dir) {
        std::vector<WCHAR> text = WideBuffer(dir, FAX_TEMP_DIR_SIZE / 2);
        return Esc(dc, ESC_SET_FAX_TEMP_DIR, FAX_TEMP_DIR_SIZE, text.data(), 0, nullptr);
    }
    int SetBatchFileName(DWORD index, const std::u16string& name) {
        BATCH_FILE_NAME_ENTRY entry{};
        entry.index = index;
        name.copy(entry.name.name, 30);
        return EscIn(dc, ESC_SET_BATCH_FILE_NAME, entry);
    }
    int SetCommonFileName(const std::u16string& name) {
        FAX_FILE_NAME file{};
        name.copy(file.name, 30);
        return EscIn(dc, ESC_SET_COMMON_FILE_NAME, file);
    }
    int SetDocumentName(const std::u16string& name) {
        std::vector<WCHAR> text = WideBuffer(name, FAX_DOCUMENT_NAME_SIZE / 2);
        return Esc(dc, ESC_SET_DOCUMENT_NAME, FAX_DOCUMENT_NAME_SIZE, text.data(), 0, nullptr);
    }
    int WriteHeader(const std::vector<WCHAR>& name) {
        return Esc(dc, ESC_WRITE_JOB_HEADER, FAX_DOCUMENT_NAME_SIZE, name.data(), 0, nullptr);
    }
    int Select(BYTE file) { return EscIn(dc, ESC_SELECT_FAX_FILE, file); }
    int SetRange(LONG first, LONG end) {
        return EscIn(dc, ESC_SET_DEST_FIRST, first) + EscIn(dc, ESC_SET_DEST_END, end);
    }

    // One batch as the sender drives it: the file selected, a sub-job with
    // its header, the cover page drawn in the cover page's state and the
    // saved state restored.
    void SendBatch(LONG index, LONG first, LONG end) {
        PAGE_SETUP_RECORD setup;
        ASSERT_EQ(Esc(dc, ESC_GET_PAGE_SETUP, 0, nullptr, sizeof setup, &setup), 1);
        const COVER_PAGE_STATE saved = CoverStateOf(*Pdev());
        ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_INDEX, index), 1);
        ASSERT_EQ(SetRange(first, end), 2);
        ASSERT_EQ(Select(FAX_TARGET_BATCH), 1);
        ASSERT_EQ(EscNone(dc, ESC_RESET_JOB_STATE), 1);
        std::vector<WCHAR> name(FAX_DOCUMENT_NAME_SIZE / 2);
        ASSERT_EQ(Esc(dc, ESC_GET_DOCUMENT_NAME, 0, nullptr, FAX_DOCUMENT_NAME_SIZE, name.data()), 1);
        ASSERT_EQ(WriteHeader(name), 1);
        COVER_PAGE_STATE cover = saved;
        cover.pageCounter = 0;
        ASSERT_EQ(EscIn(dc, ESC_SET_COVER_PAGE_STATE, cover), 1);
        DrawPage(1000); // the cover page
        ASSERT_EQ(EscIn(dc, ESC_SET_COVER_PAGE_STATE, saved), 1);
        ASSERT_EQ(Select(FAX_TARGET_BATCH), 1);
        ASSERT_EQ(EscIn(dc, ESC_SET_PAGE_SETUP, setup), 1);
    }

    // Everything before the batches of a fax with a cover sheet: document
    // name, directory and file names, counts, destinations and send time.
    void PrepareBatches(const std::vector<Destination>& rows, LONG batches) {
        ASSERT_EQ(SetDocumentName(u"Report"), 1);
        ASSERT_EQ(SetTempDirectory(TempDirectory()), 1);
        ASSERT_EQ(EscIn(dc, ESC_SET_DEST_COUNT, static_cast<LONG>(rows.size())), 1);
        ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_COUNT, batches), 1);
        for (LONG i = 0; i < batches; ++i) {
            batchFiles.push_back(NewTempFile(u"vfc"));
            ASSERT_EQ(SetBatchFileName(static_cast<DWORD>(i), batchFiles.back()), 1);
        }
        commonFile = NewTempFile(u"vfj");
        ASSERT_EQ(SetCommonFileName(commonFile), 1);
        ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook(rows)), 1);
    }
    // After the last batch: the common file takes the document's pages.
    void BeginCommonPart() {
        ASSERT_EQ(Select(FAX_TARGET_COMMON), 1);
        BYTE zero = 0;
        ASSERT_EQ(EscIn(dc, ESC_SET_PAGE_STARTED, zero), 1);
    }
    // A fax with a cover sheet sent up to its common part: the document
    // "Report" started on a new DC, one batch for each destination of `rows`
    // sent to that destination alone, and the common part begun.
    void SendOneBatchPerDestination(const std::vector<Destination>& rows) {
        MakeFax(true);
        Open();
        ASSERT_GT(StartDocument(u"Report"), 0);
        const LONG batches = static_cast<LONG>(rows.size());
        PrepareBatches(rows, batches);
        for (LONG i = 0; i < batches; ++i)
            SendBatch(i, i, i + 1);
        BeginCommonPart();
    }
    // After the job: the sender deletes the files and forgets their names.
    void DeleteFaxFiles() {
        const std::u16string dir = TempDirectory();
        for (size_t i = 0; i < batchFiles.size(); ++i) {
            DeleteFileW((dir + batchFiles[i]).c_str());
            EXPECT_EQ(EscIn(dc, ESC_CLEAR_BATCH_FILE_NAME, static_cast<WORD>(i)), 1);
        }
        DeleteFileW((dir + commonFile).c_str());
        EXPECT_EQ(EscNone(dc, ESC_CLEAR_COMMON_FILE_NAME), 1);
    }
    bool FileExists(const std::u16string& name) {
        return GetFileAttributesW((TempDirectory() + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    jobreader::JobFile PortJobs() { return jobreader::ReadJob(w32test::PortBytes(kPrinter)); }

    std::vector<std::u16string> batchFiles;
    std::u16string commonFile;
};

using joblines::PageHasX;
using joblines::PjlLinesStarting;

} // namespace faxtest
