// The property sheets: DocumentPropertiesW with and without the prompt, the
// DEVMODE written on OK and left alone on Cancel, the printer's own sheet,
// the sheet set-up's context state, a refused page, and the shared dialog
// helpers of the pages.
#include "ui/support/ui_fixture.h"

#include "settings/printer_state.h"
#include "settings/ui_context.h"
#include "ui/constraints/resolution.h"
#include "ui/entry/entry.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>
#include <set>

namespace uitest {
namespace {

// The document-sheet tests call the exported entry through this type, without the common library
// in between. The LPARAM changes with the reason in the info block: the document header at init, a
// SETRESULT_INFO for a result, 0 at destroy.
typedef LONG (*PFN_Sheets)(PROPSHEETUI_INFO*, LPARAM);

// The helpers cover what varies between these tests: Current gives an input in the driver's own
// layout, ForeignLandscape one without it, and Press the user action that has to be queued before
// a call that prompts.
class PropertySheet : public UiLibraryTest {
  protected:
    // A DRV_DEVMODE of the printer (DocumentPropertiesW without prompt).
    DRV_DEVMODE Current() {
        alignas(8) DRV_DEVMODE dm{};
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function returning
        // void. When the call fails, the test is marked failed and the caller goes on with the
        // zeroed record.
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER), 1);
        return dm;
    }
    // Another driver's DEVMODE that names landscape and nothing else.
    static DEVMODEW ForeignLandscape() {
        DEVMODEW foreign{};
        // Twelve bytes are the five UTF-16 units of the name and its terminator: (5 + 1) * 2.
        std::memcpy(foreign.dmDeviceName, u"Other", 12);
        foreign.dmSpecVersion = 0x401;
        // Only the public part is announced: dmDriverExtra keeps the 0 of the initialisation, so
        // no private driver data is claimed to follow.
        foreign.dmSize = sizeof(DEVMODEW);
        foreign.dmFields = DM_ORIENTATION;
        foreign.dmOrientation = DMORIENT_LANDSCAPE;
        return foreign;
    }
    // A script that checks the document sheet and presses a button.
    static w32test::UserScript Press(int button, int* pages = nullptr) {
        // Both values are captured by copy because the script runs after Press has returned. The
        // variable behind pages must live until the sheet has been shown.
        return [button, pages](HWND sheet) {
            // Counted before the button is pressed, while the sheet is still up.
            if (pages) *pages = w32test::SheetPageCount(sheet);
            w32test::PressSheetButton(sheet, button);
        };
    }
};

TEST_F(PropertySheet, SizeProbeAndDevmodeOnlyCalls) {
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, nullptr, nullptr, 0), DRV_DEVMODE_SIZE);
    // The size is also answered without a printer handle, from a call that carries just the name.
    EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, kPrinter, nullptr, nullptr, 0), DRV_DEVMODE_SIZE);
    // One byte more than the record, so that the last one, at index DRV_DEVMODE_SIZE, serves as a
    // guard: it must still hold 0xAB after the call.
    std::vector<BYTE> out(DRV_DEVMODE_SIZE + 1, 0xAB);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()),
                                  nullptr, DM_OUT_BUFFER),
              1);
    EXPECT_TRUE(IsValidDevmode(reinterpret_cast<DRV_DEVMODE*>(out.data())));
    EXPECT_EQ(out[DRV_DEVMODE_SIZE], 0xAB) << "exactly 2,615 bytes";
    EXPECT_EQ(w32test::PendingUserScripts(), 0);
}

TEST_F(PropertySheet, DevmodeOnlyMergesAForeignInputIntoTheDriversRecord) {
    DEVMODEW foreign = ForeignLandscape();
    std::vector<BYTE> out(DRV_DEVMODE_SIZE, 0xCD);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()),
                                  &foreign, DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    // The driver's own record with the input's orientation, and the print
    // fields that every copied output announces added to dmFields.
    const auto* dm = reinterpret_cast<const DRV_DEVMODE*>(out.data());
    EXPECT_TRUE(IsValidDevmode(dm));
    EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), kPrinter);
    EXPECT_EQ(dm->dmPublic.dmOrientation, DMORIENT_LANDSCAPE);
    // The mask stands on both sides, so all five bits have to be set while further bits in
    // dmFields are allowed.
    EXPECT_EQ(dm->dmPublic.dmFields &
                  DWORD(DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION),
              DWORD(DM_ORIENTATION | DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION));
}

TEST_F(PropertySheet, PromptOkWritesTheSheetsDevmodeAndCancelNothing) {
    alignas(8) DRV_DEVMODE in = Current();
    // A marker value that shows the prompt's output was built from this input. It is set in the
    // public part only; PublicMirror keeps the count that Current returned.
    in.dmPublic.dmCopies = 7;
    struct Case {
        const char* what;
        int button;
        LONG result;
        bool written;
    };
    for (const Case& c : {Case{"OK", PSBTN_OK, IDOK, true}, Case{"Cancel", PSBTN_CANCEL, IDCANCEL, false}}) {
        SCOPED_TRACE(c.what);
        // A new filled buffer for each button, so what OK wrote cannot hide or fake a write by
        // Cancel.
        std::vector<BYTE> out(DRV_DEVMODE_SIZE, 0xAB);
        int pages = 0;
        // The script has to be queued before the call, because a prompting call returns only after
        // the sheet has been closed. It fills pages through the pointer on the way.
        w32test::PushUserScript(Press(c.button, &pages));
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()),
                                      &in.dmPublic, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
                  c.result);
        EXPECT_EQ(w32test::PendingUserScripts(), 0) << "the sheet was shown";
        EXPECT_EQ(pages, 8);
        const auto* dm = reinterpret_cast<const DRV_DEVMODE*>(out.data());
        if (c.written) {
            EXPECT_TRUE(IsValidDevmode(dm));
            EXPECT_EQ(dm->dmPublic.dmCopies, 7) << "the input's settings come back";
            EXPECT_EQ(dm->dmPublic.dmFields & (DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION),
                      DWORD(DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION));
        } else {
            // The whole buffer is compared, so a single byte written on Cancel fails the test.
            EXPECT_EQ(std::vector<BYTE>(out), std::vector<BYTE>(DRV_DEVMODE_SIZE, 0xAB)) << "untouched";
        }
    }
    // Checked after both rounds, so a window left behind by either button shows up here.
    EXPECT_EQ(w32test::LiveWindows(), 0) << "the sheet and its pages are gone";
}

TEST_F(PropertySheet, SheetWithoutScriptIsCancelled) {
    std::vector<BYTE> out(DRV_DEVMODE_SIZE, 0xAB);
    // With no script queued nobody answers the sheet. The call then has to report IDCANCEL and
    // leave the output as a pressed Cancel would.
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, reinterpret_cast<DEVMODEW*>(out.data()),
                                  nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              IDCANCEL);
    EXPECT_EQ(out, std::vector<BYTE>(DRV_DEVMODE_SIZE, 0xAB));
}

// The printer's own sheet through the common property-sheet library.
TEST_F(PropertySheet, DeviceSheetStoresItsDevmodeOnOkOnly) {
    auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
    ASSERT_NE(sheets, nullptr);
    const std::vector<BYTE> before = StoredDevmode();
    ASSERT_EQ(before.size(), size_t(DRV_DEVMODE_SIZE));
    // The header takes a writable pointer to the name, hence the local copy. It has to outlive
    // both sheet calls below, which share the header.
    std::u16string name = kPrinter;
    DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};

    int pages = 0;
    // Neither CPSUI_CANCEL nor CPSUI_OK, so the value compared after the OK run must have been
    // written by a call.
    DWORD result = 99;
    w32test::PushUserScript(Press(PSBTN_CANCEL, &pages));
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result), CPSUI_CANCEL);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(StoredDevmode(), before);

    // Change the stored record by hand: OK writes the sheet's whole record back.
    std::vector<BYTE> changed = before;
    reinterpret_cast<DRV_DEVMODE*>(changed.data())->dmPublic.dmCopies = 5;
    StoreDevmode(*reinterpret_cast<DRV_DEVMODE*>(changed.data()));
    // This replaces the record stored just above by its first 10 bytes, so the sheet opens on a
    // value too short to be a record. The full size and valid content found after OK can then come
    // only from the sheet's own write.
    SetPrinterDataW(printer_, STORED_DEVMODE_VALUE, REG_BINARY, changed.data(), 10); // a short, broken value
    w32test::PushUserScript(Press(PSBTN_OK));
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result), CPSUI_OK);
    EXPECT_EQ(result, DWORD(CPSUI_OK));
    const std::vector<BYTE> after = StoredDevmode();
    // This must stop the test on a wrong size, since the next check reads the buffer as a whole
    // record.
    ASSERT_EQ(after.size(), size_t(DRV_DEVMODE_SIZE));
    EXPECT_TRUE(IsValidDevmode(reinterpret_cast<const DRV_DEVMODE*>(after.data())));
}

// A sheet library of the test's own: records the pages, refuses one add.
struct Host {
    // Number of the add to refuse, counted from 1. With 0 no add is refused, because adds has
    // already been raised to at least 1 when the two are compared.
    int refuseAt = 0;
    int adds = 0;
    std::vector<HPROPSHEETPAGE> pages;
    // The handle is the address of the Host that DocumentSheet put into the info block, which is
    // how a static function reaches its object.
    static LONG_PTR Callback(HANDLE h, UINT function, LPARAM l1, LPARAM) {
        auto* host = static_cast<Host*>(h);
        if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 0;
        // Refused adds are counted too, but their page is not kept. With refuseAt = 3 the third
        // call returns 0 and pages holds two handles.
        if (++host->adds == host->refuseAt) return 0;
        host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(l1));
        // The running number is the answer for an accepted page, so the eighth add returns 8. The
        // set-up test looks for that 8 in the context and in the page set.
        return LONG_PTR(host->adds);
    }
    // Accepted pages belong to the host and are destroyed with it. A refused page is not in the
    // list and so is not touched here.
    ~Host() {
        for (HPROPSHEETPAGE p : pages)
            DestroyPropertySheetPage(p);
    }
};

// A document sheet as the common property-sheet library drives the exported
// entry: the caller's header (printer, input, output of DRV_DEVMODE_SIZE
// bytes when given, mode), the test's sheet library and the info in which
// the entry keeps its page set.
struct DocumentSheet {
    // Both DEVMODE pointers may be null, and a null output is announced with a size of 0. The last
    // two zeros of info are UserData and Result, so the entry starts with no page set.
    DocumentSheet(PFN_Sheets entry, HANDLE printer, const DEVMODEW* in, DEVMODEW* out, DWORD fMode)
        : entry(entry), header{sizeof header,
                               0,
                               printer,
                               name.data(),
                               const_cast<DEVMODEW*>(in),
                               out,
                               out ? DWORD(DRV_DEVMODE_SIZE) : 0u,
                               fMode},
          info{sizeof info, 0x100, 0, PROPSHEETUI_REASON_INIT, &host, Host::Callback, LPARAM(&header), 0, 0} {
    }
    LONG Init() {
        info.Reason = PROPSHEETUI_REASON_INIT;
        return entry(&info, LPARAM(&header));
    }
    // The SETRESULT_INFO lives on this stack frame, so it is valid for the entry only during the
    // call.
    LONG SetResult(LONG result) {
        SETRESULT_INFO set{sizeof set, 0, nullptr, result};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        return entry(&info, LPARAM(&set));
    }
    // Leaving the scope does not send this reason, so a test whose Init succeeded calls it itself.
    // The entry answers by clearing UserData.
    LONG Destroy() {
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        return entry(&info, 0);
    }
    // Valid between a successful Init and Destroy. UserData is 0 after either a refused Init or a
    // Destroy, and the result is then null.
    PAGE_SET* PageSet() const { return reinterpret_cast<PAGE_SET*>(info.UserData); }

    // The order of these members matters: they are initialised as declared, and header takes the
    // address of name's text, while info takes those of host and header. For the same reason an
    // object must stay where it was built and not be copied.
    PFN_Sheets entry;
    std::u16string name = kPrinter;
    Host host;
    DOCUMENTPROPERTYHEADER header;
    PROPSHEETUI_INFO info;
};

TEST_F(PropertySheet, SetUpStateOfTheContextFollowsTheCallersMode) {
    auto sheets = Export<PFN_Sheets>("DrvDocumentPropertySheets");
    struct Case {
        DWORD fMode;
        // Compared with bPrintingDefaults, which runs against its name: it is 0 for the
        // preferences mode and 1 for the other two.
        DWORD notDefaultsSheet;
        DWORD mayEdit;
    };
    // The first two modes differ in one bit: in, prompt and out are 8 + 4 + 2 = 0x0E, and 0x4E
    // adds 0x40. That bit alone switches the first expectation from 1 to 0.
    const Case cases[] = {
        {0x4E, 0, 1},                                        // printing preferences
        {DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER, 1, 1}, // an application's print dialog
        {DM_IN_PROMPT | DM_OUT_BUFFER | DM_NOPERMISSION, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fMode);
        alignas(8) DRV_DEVMODE out{};
        DocumentSheet sheet(sheets, printer_, nullptr, &out.dmPublic, c.fMode);
        ASSERT_EQ(sheet.Init(), 1);
        EXPECT_EQ(sheet.host.pages.size(), 8u);
        EXPECT_EQ(sheet.info.Result, 1u);
        PAGE_SET* pageSet = sheet.PageSet();
        ASSERT_NE(pageSet, nullptr);
        UI_CONTEXT* context = pageSet->pUiContext;
        EXPECT_EQ(context->bPrintingDefaults, c.notDefaultsSheet);
        EXPECT_EQ(context->bMayEdit, c.mayEdit);
        EXPECT_EQ(context->bDocumentSheet, 1u);
        EXPECT_EQ(context->bResolutionPending, 1);
        // This is the sheet library's answer to the last add, not a separate count: Host returned
        // 8 for the eighth page.
        EXPECT_EQ(context->lAddPropertyPageResult, 8);
        EXPECT_EQ(pageSet->lLastPageResult, 8);

        // OK is written back also for a read-only sheet, when the mode asks for it.
        EXPECT_EQ(sheet.SetResult(CPSUI_OK), 1);
        EXPECT_EQ(sheet.info.Result, ULONG_PTR(CPSUI_OK));
        // DM_COPY is the same bit as DM_OUT_BUFFER, and each of the three modes carries it (0x4E &
        // 3 = 2). A valid record is therefore expected every time, also with DM_NOPERMISSION.
        EXPECT_EQ(IsValidDevmode(&out) != 0, (c.fMode & (DM_UPDATE | DM_COPY)) != 0);
        EXPECT_EQ(sheet.Destroy(), 1);
        EXPECT_EQ(sheet.info.UserData, 0u);
    }
}

// Under the spreadsheet host a DEVMODE the driver cannot read as its own is
// merged before the worker sees it. The merge works on a copy: the caller's
// input stays as it was, and when no memory is left for the copy the worker
// runs without an input and answers the printer's own settings.
TEST_F(PropertySheet, SpreadsheetHostHandsTheWorkerAMergedCopyOfAForeignInput) {
    // The host is told by the process's image name, so the name is set before the first driver
    // call, the one inside Current included.
    w32test::SetProcessImageName(u"C:\\Office\\EXCEL.EXE");
    alignas(8) const DRV_DEVMODE printer = Current();
    // The fallback must differ from the foreign landscape, or the two rounds below could not be
    // told apart.
    ASSERT_EQ(printer.dmPublic.dmOrientation, DMORIENT_PORTRAIT);
    DEVMODEW foreign = ForeignLandscape();
    const DEVMODEW before = foreign;
    for (const bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "merged" : "no memory for the merged copy");
        alignas(8) DRV_DEVMODE out{};
        // Armed directly before the call so that the first allocation inside it fails. The round
        // with memory runs first and is not affected.
        if (!memory) w32test::FailNth(w32test::Fault::Alloc, 1);
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &out.dmPublic, &foreign,
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  1);
        EXPECT_TRUE(IsValidDevmode(&out));
        EXPECT_EQ(out.dmPublic.dmOrientation, memory ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        EXPECT_EQ(std::memcmp(&foreign, &before, sizeof foreign), 0) << "the caller's input is untouched";
    }
}

// Under the spreadsheet host the printer's BookMode status bends what every
// copied DEVMODE reports: status 1 (fax chosen) one simplex copy at the
// BookMode resolution, status 2 (print chosen) the resolution with copies and
// duplex announced, any other status copies and duplex only.
TEST_F(PropertySheet, SpreadsheetHostBookModeStatusAdjustsTheOutput) {
    w32test::SetProcessImageName(u"C:\\Office\\EXCEL.EXE");
    GetBookModeStatus(kPrinter); // makes the printer's BookMode key current
    ASSERT_TRUE(SetBookModeResolution(kPrinter, 200));
    alignas(8) DRV_DEVMODE in = Current();
    // Both copies of the count start at 3, because the output is checked in both places. The 1
    // expected for status 1 is then a visible change in each.
    in.dmPublic.dmCopies = in.PublicMirror.dmCopies = 3;
    struct Case {
        DWORD status;
        SHORT copies, quality;
        BYTE output;
        // Bits that must all be set and bits that must all be clear. A bit in neither mask is not
        // checked, such as the resolution bits for status 0.
        DWORD setFields, clearFields;
    };
    const DWORD kFour = DM_COPIES | DM_PRINTQUALITY | DM_DUPLEX | DM_YRESOLUTION;
    // Status 1 clears all four bits. Status 2 puts 200 into the quality fields yet expects their
    // two bits clear, so the values and the announced fields have to be checked apart. Status 0
    // takes its quality and output from the input itself.
    const Case cases[] = {
        {1, 1, 200, 1, 0, kFour},
        {2, 3, 200, 2, DM_COPIES | DM_DUPLEX, DM_PRINTQUALITY | DM_YRESOLUTION},
        {0, 3, in.dmPublic.dmPrintQuality, in.lpOutput, DM_COPIES | DM_DUPLEX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(SetBookModeStatus(kPrinter, c.status));
        alignas(8) DRV_DEVMODE out{};
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &out.dmPublic, &in.dmPublic,
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  1);
        EXPECT_EQ(out.dmPublic.dmCopies, c.copies);
        EXPECT_EQ(out.PublicMirror.dmCopies, c.copies);
        EXPECT_EQ(out.dmPublic.dmPrintQuality, c.quality);
        EXPECT_EQ(out.dmPublic.dmYResolution, c.quality);
        EXPECT_EQ(out.lpOutput, c.output);
        if (c.status == 1) {
            EXPECT_EQ(out.dmPublic.dmDuplex, DMDUP_SIMPLEX);
        }
        EXPECT_EQ(out.dmPublic.dmFields & c.setFields, c.setFields);
        EXPECT_EQ(out.dmPublic.dmFields & c.clearFields, 0u);
    }
}

// The print dialog's OK (mode 14) stores the BookMode resolution for every
// host: the fax resolution of a fax job, 600 for a printed one.
TEST_F(PropertySheet, PrintDialogOkStoresTheBookModeResolution) {
    auto sheets = Export<PFN_Sheets>("DrvDocumentPropertySheets");
    GetBookModeStatus(kPrinter);
    alignas(8) DRV_DEVMODE in = Current();
    for (const bool fax : {true, false}) {
        SCOPED_TRACE(fax ? "fax" : "print");
        // Set anew in each round, so the 600 expected for print cannot be left over and must be
        // written by that round's OK.
        ASSERT_TRUE(SetBookModeResolution(kPrinter, 400));
        alignas(8) DRV_DEVMODE out{};
        DocumentSheet sheet(sheets, printer_, &in.dmPublic, &out.dmPublic,
                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        ASSERT_EQ(sheet.Init(), 1);
        UI_CONTEXT* context = sheet.PageSet()->pUiContext;
        // 1 stands for fax and 2 for print, as the output record confirms below. Current and
        // committed are set together so that the choice counts as applied, without a page having
        // to do it.
        context->lpOutput->current = context->lpOutput->committed = fax ? 1 : 2;
        const OPTION_LIST* quality = context->lpQuality;
        ASSERT_NE(quality, nullptr);
        ASSERT_GT(quality->count, 0);
        // The first entry is used because its value is sure to be in the list; the count check
        // above guarantees that there is one.
        context->lpQuality->current = context->lpQuality->committed = quality->items[0].value;
        EXPECT_EQ(sheet.SetResult(CPSUI_OK), 1);
        EXPECT_EQ(out.lpOutput, fax ? 1 : 2);
        // A fax job stores the quality that went into the record, a printed one 600 whatever its
        // quality is.
        EXPECT_EQ(GetBookModeResolution(kPrinter), fax ? DWORD(out.lpQuality) : 600u);
        EXPECT_EQ(sheet.Destroy(), 1);
    }
}

// The page language remembered at the last apply travels in the DEVMODE; a
// sheet whose printer now has another one resolves with the page-language
// mark set (the creation request holds the mark's feature at 1), and the
// mark is gone again once the sheet is set up.
TEST_F(PropertySheet, PageLanguageChangedSinceTheLastApplyIsMarkedAtCreation) {
    auto sheets = Export<PFN_Sheets>("DrvDocumentPropertySheets");
    alignas(8) const DRV_DEVMODE stored = Current();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        alignas(8) DRV_DEVMODE in = stored;
        // One more than the printer's present value always differs from it, even where the cast to
        // BYTE wraps 255 to 0.
        in.bParam235 = BYTE(changed ? stored.lpPDLType + 1 : stored.lpPDLType);
        // The remembered hard disk state matches the printer's in both rounds, so only the page
        // language can raise a mark.
        in.bParam239 = stored.lpCopierHardDisk;
        alignas(8) DRV_DEVMODE out{};
        DocumentSheet sheet(sheets, printer_, &in.dmPublic, &out.dmPublic,
                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        ASSERT_EQ(sheet.Init(), 1);
        UI_CONTEXT* context = sheet.PageSet()->pUiContext;
        ASSERT_NE(context->pDeferredResolution, nullptr);
        const CHANGE_REQUEST* request = context->pDeferredResolution->request;
        // -1 tells a request without feature 846 from one that holds it at 0. The unchanged round
        // therefore also fails when the feature is missing.
        int mark = -1;
        for (WORD i = 0; i < request->count; ++i)
            if (request->items[i].feature == 846) mark = request->items[i].requested;
        EXPECT_EQ(mark, changed ? 1 : 0);
        // The request still holds 1 in the changed round while the context's field is back at 0,
        // so the request keeps its own value from the time it was built.
        EXPECT_EQ(context->PdlChangeMarker.current, 0) << "the mark holds only while the sheet is set up";
        EXPECT_EQ(context->HardDiskChangeMarker.current, 0);
        EXPECT_EQ(sheet.Destroy(), 1);
    }
}

TEST_F(PropertySheet, RefusedPageLeavesNothing) {
    auto sheets = Export<PFN_Sheets>("DrvDocumentPropertySheets");
    // Counted before the sheet object exists and compared after the inner scope has ended, when
    // Host has destroyed the two pages it accepted. Only blocks left by the entry would then make
    // a difference.
    const int blocks = w32test::LiveMemoryBlocks();
    {
        DocumentSheet sheet(sheets, printer_, nullptr, nullptr, DM_IN_PROMPT);
        sheet.host.refuseAt = 3;
        // A value the entry must overwrite, so the 0 below shows a reset and not the initial
        // state. Destroy is not called: after a refused page Init has to free everything itself.
        sheet.info.Result = 77;
        EXPECT_EQ(sheet.Init(), 0);
        EXPECT_EQ(sheet.info.Result, 0u);
        EXPECT_EQ(sheet.info.UserData, 0u);
    }
    EXPECT_EQ(w32test::LiveMemoryBlocks(), blocks) << "the PAGE_SET, request and context are freed";
}

// ---- Shared dialog helpers ---------------------------------------------------

TEST(DialogHelpers, VersionClasses) {
    w32test::StartMachine();
    struct Case {
        // Platform 1 is the Windows 9x line and 2 is NT, which is why version 4.0 appears with two
        // classes. Class 0 covers 4.90 and 5.2 as well as 6.0 and 10.0, so it does not by itself
        // mean NT 6 or later.
        DWORD major, minor, platform, osClass;
        bool nt6;
    };
    const Case cases[] = {
        {4, 0, 1, kOsWindows95, false},
        {4, 10, 1, kOsWindows98, false},
        {4, 90, 1, 0, false},
        {4, 0, 2, kOsWindowsNT4, false},
        {5, 0, 2, kOsWindows2000, false},
        {5, 1, 2, kOsWindowsXP, false},
        {5, 2, 2, 0, false},
        {6, 0, 2, 0, true},
        {10, 0, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " platform " << c.platform);
        w32test::SetWindowsVersion(c.major, c.minor, 1000, c.platform);
        EXPECT_EQ(GetOsClass(), c.osClass);
        EXPECT_EQ(IsWindowsNT6OrLater() != 0, c.nt6);
    }
}

TEST(DialogHelpers, HelpGoesToTheHelpFileOfTheVersion) {
    w32test::StartMachine();
    WCHAR path[MAX_PATH];
    WCHAR system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::u16string dir = std::u16string(system) + u"\\spool\\drivers\\w32x86\\3\\";
    // No window has this handle; it is only a non-null value to pass along.
    HWND window = reinterpret_cast<HWND>(0x1234);

    w32test::SetWindowsVersion(6, 1, 7601);
    ShowHelp(window, path, HELP_WM_HELP, ULONG_PTR(g_helpIdTable));
    ShowHelp(window, path, HELP_CONTEXTMENU, ULONG_PTR(g_helpIdTable));
    EXPECT_TRUE(w32test::HelpCalls().empty()) << "F1 and the context menu show nothing";
    ShowHelp(window, path, HELP_CONTEXT, 2010);
    auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].html);
    EXPECT_EQ(calls[0].file, dir + u"V586QBHZ.chm");
    // The command is translated for HTML Help: HELP_CONTEXT goes in and HH_HELP_CONTEXT comes out,
    // while the topic number 2010 is passed on unchanged.
    EXPECT_EQ(calls[0].command, UINT(HH_HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 2010u);

    // Emptied so that the count of 1 below covers only the call under the older Windows version.
    w32test::ClearHelpCalls();
    w32test::SetWindowsVersion(5, 1, 2600);
    // The same request that showed nothing under 6.1 is passed on under 5.1, to the .hlp file and
    // with its command unchanged.
    ShowHelp(window, path, HELP_WM_HELP, ULONG_PTR(g_helpIdTable));
    calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].html);
    EXPECT_EQ(calls[0].file, dir + u"V586QBHZ.hlp");
    EXPECT_EQ(calls[0].command, UINT(HELP_WM_HELP));
    EXPECT_EQ(std::u16string(path), dir + u"V586QBHZ.hlp");
}

TEST(DialogHelpers, HelpIdTableInvariants) {
    const DWORD* t = g_helpIdTable;
    const int n = g_helpIdPairCount;
    // The table is a flat row of pairs, control id then help context, closed by a pair of zeros.
    // The count leaves that pair out, so it sits at index 2 * n.
    EXPECT_EQ(t[2 * n], 0u);
    EXPECT_EQ(t[2 * n + 1], 0u);
    std::set<DWORD> controls;
    DWORD copiesContext = 0;
    for (int i = 0; i < n; ++i) {
        // A zero control id inside the table would read as its end and cut off the pairs behind
        // it.
        EXPECT_NE(t[2 * i], 0u);
        EXPECT_NE(t[2 * i + 1], 0u);
        EXPECT_TRUE(controls.insert(t[2 * i]).second) << "control " << t[2 * i] << " listed twice";
        // If control 103 is missing, copiesContext stays 0 and the check after the loop fails.
        if (t[2 * i] == 103) copiesContext = t[2 * i + 1];
    }
    EXPECT_EQ(copiesContext, 14u) << "the copies edit box";
}

TEST(DialogHelpers, OptionRowsAndComboSelection) {
    w32test::StartMachine();
    // The list's rows follow its header in one block, so the storage is sized for three of them
    // and aligned for the cast.
    alignas(4) BYTE storage[OptionListBytes(3)] = {};
    auto* list = reinterpret_cast<OPTION_LIST*>(storage);
    list->count = 3;
    const SHORT values[] = {10, 20, 30};
    const WORD states[] = {OPTION_STATE_SELECTABLE, OPTION_STATE_EXCLUDED, OPTION_STATE_SELECTABLE};
    const char16_t* names[] = {u"A4", u"B5", u"Letter"};
    for (int i = 0; i < 3; ++i) {
        list->items[i].value = values[i];
        list->items[i].state = states[i];
        // Copies the terminator as well, two bytes a character: 6 bytes for "A4", 14 for "Letter".
        std::memcpy(list->items[i].name, names[i], (std::char_traits<char16_t>::length(names[i]) + 1) * 2);
    }
    // The row of 20 is excluded and skipped in the count, so 30 has index 1 although it stands in
    // row 2. RowIndexOfValue below counts every row and finds 20 in row 1.
    EXPECT_EQ(OptionIndexOfValue(list, 30), 1) << "counted among the selectable rows";
    EXPECT_EQ(OptionIndexOfValue(list, 20), 0xFFFF) << "an excluded row";
    EXPECT_EQ(RowIndexOfValue(list, 20), 1);
    EXPECT_EQ(RowIndexOfValue(list, 99), 0xFFFF);

    HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", CBS_DROPDOWNLIST, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    // Only the selectable names go into the box, so its indexes differ from the list's rows:
    // "Letter" is entry 1 here and row 2 there.
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"A4"));
    SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(u"Letter"));
    EXPECT_EQ(FindComboSelectionInOptions(combo, list), 0xFFFF) << "nothing selected";
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // The match goes by the selected text and answers the list's row, 2, not the box's index, 1.
    EXPECT_EQ(FindComboSelectionInOptions(combo, list), 2);
    // Inserted at the front and then selected, this differs from the list's "Letter" only in the
    // case of its first letter.
    SendMessageW(combo, CB_INSERTSTRING, 0, LPARAM(u"letter"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(FindComboSelectionInOptions(combo, list), 0xFFFF) << "exact comparison";
    DestroyWindow(combo);

    WCHAR nines[8] = {};
    FillNines(3, nines);
    EXPECT_EQ(std::u16string(nines), u"999");
}

} // namespace
} // namespace uitest
