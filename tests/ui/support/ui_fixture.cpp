#include "ui/support/ui_fixture.h"

#include <cstring>

namespace uitest {

void UiLibraryTest::SetUp() {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
    ASSERT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &all));
    library_ = LoadLibraryW((w32test::DriverDirectory() + u"V586QBU3.DLL").c_str());
    ASSERT_NE(library_, nullptr);
    w32test::ClearDebugOutput();
}

void UiLibraryTest::TearDown() {
    if (library_) FreeLibrary(library_);
    if (printer_) ClosePrinter(printer_);
}

std::vector<BYTE> UiLibraryTest::StoredDevmode() {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(4096);
    if (GetPrinterDataW(printer_, STORED_DEVMODE_VALUE, &type, data.data(), DWORD(data.size()), &needed) !=
        ERROR_SUCCESS)
        return {};
    data.resize(needed);
    return data;
}

void UiLibraryTest::StoreDevmode(const DRV_DEVMODE& dm) {
    ASSERT_EQ(SetPrinterDataW(printer_, STORED_DEVMODE_VALUE, REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<DRV_DEVMODE*>(&dm)), sizeof dm),
              DWORD(ERROR_SUCCESS));
}

void UiLibraryTest::EditStored(const std::function<void(DRV_DEVMODE&)>& edit) {
    EditStored(printer_, edit);
}

void UiLibraryTest::EditStored(HANDLE printer, const std::function<void(DRV_DEVMODE&)>& edit) {
    alignas(8) DRV_DEVMODE stored{};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(&stored),
                              sizeof stored, &needed),
              DWORD(ERROR_SUCCESS));
    ASSERT_EQ(needed, sizeof stored);
    edit(stored);
    ASSERT_EQ(SetPrinterDataW(printer, STORED_DEVMODE_VALUE, REG_BINARY, reinterpret_cast<LPBYTE>(&stored),
                              sizeof stored),
              DWORD(ERROR_SUCCESS));
}

void UiLibraryTest::InstallFaxUnit() {
    EditStored([](DRV_DEVMODE& dm) { dm.lpFAXUnit = 2; });
}

void UiLibraryTest::DeleteStoredDevmode() {
    ASSERT_EQ(DeletePrinterDataW(printer_, STORED_DEVMODE_VALUE), DWORD(ERROR_SUCCESS));
}

std::u16string UiLibraryTest::PrinterDataText(const char16_t* name) {
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(1024);
    if (GetPrinterDataW(printer_, name, &type, data.data(), DWORD(data.size()), &needed) != ERROR_SUCCESS)
        return u"";
    std::u16string s(needed / 2, u'\0');
    std::memcpy(s.data(), data.data(), s.size() * 2);
    return s.substr(0, s.find(u'\0'));
}

} // namespace uitest
