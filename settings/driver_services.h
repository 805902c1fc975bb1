// Small services that both driver libraries carry: the settings model's
// block allocator, the DEVMODE copy, the password scrambling, and the
// numbers of temporary files.
#pragma once

#include <w32/windows.h>

// Allocates a zero-filled block of moveable global memory and locks it for
// the life of the block. Returns the locked address, or null when the block
// cannot be allocated or locked. Free it with FreeLockedBlock.
LPVOID AllocLockedBlock(DWORD bytes);

// For a non-null pointer into a locked block of moveable global memory:
// unlocks the block and frees it, both through the block's handle found from
// the pointer. A null pointer does nothing. The thread's last error stays as
// it was (see UnlockAndFreeBlock).
void FreeLockedBlock(LPVOID block);

// Unlocks a locked block of moveable global memory and frees it; a null
// handle does nothing. The thread's last error stays as it was: the unlock
// that ends a block's lock sets NO_ERROR, and the blocks a failed call frees
// on its way out must not hide from its caller why it failed.
void UnlockAndFreeBlock(HGLOBAL handle);

// Copies dmSize + dmDriverExtra bytes of the source DEVMODE to the target and
// returns dmDriverExtra. The target must hold that many bytes (2615 for a
// DRV_DEVMODE); nothing is checked, so callers first make sure the source's
// sizes are those of a DRV_DEVMODE (IsSameDevmodeHeader).
WORD CopyDevmode(const DEVMODEW* source, LPVOID target);

// Copies at most 11 UTF-16 units from source to target, each unit bitwise
// inverted; a source unit 0 ends the copy and is written as 0, so an 11-unit
// text gets no terminator. Its own inverse. Source and target may lie at odd
// offsets (they are copied byte-wise).
#define SCRAMBLED_PASSWORD_UNITS 11
void ScramblePassword(LPCVOID source, LPVOID target);

// Writes value in decimal, as "%d" does (a '-' before a negative one), into
// out without a terminator; returns the count of characters written (at most
// 11).
int FormatDecimal(LONG value, WCHAR* out);

// The count of characters before the terminator of text.
LONG TextLength(LPCWSTR text);

// The folder of a path of fewer than MAX_PATH characters: the path up to and
// with its last '\\' or '/', into folder (MAX_PATH characters). False, with
// folder empty, when the path has no separator or has MAX_PATH characters or
// more (a folder taken from its start could be a parent folder).
bool FolderOfPath(LPCWSTR path, LPWSTR folder);

// The next number (1 to 0xFFFF) to try for a temporary file's name made
// with GetTempFileNameW: the process starts from a number of its own, and
// each call of it takes the next, so that two files made at once in this
// process never try the same name. The caller still makes the file
// CREATE_NEW and tries again where another program took the name.
UINT NextTempFileNumber();

// The lock of the registry structures that every application of the person
// changes (the phone-list ring and the lists it names, the records of a
// job's temporary files, the BookMode values): one named mutex of the
// session, owned by one thread of one process at a time, so that a
// read-modify-write of such a structure is one step for all of them. The
// thread that holds it may take it again. Held from construction to
// destruction; held() is false when the mutex could not be made or taken
// (then nothing is held). An owner that died holding it leaves it to the
// next one: every structure it guards is written so that a step cut short
// leaves it readable.
class UserStateLock {
  public:
    UserStateLock();
    ~UserStateLock();
    UserStateLock(const UserStateLock&) = delete;
    UserStateLock& operator=(const UserStateLock&) = delete;
    bool held() const { return held_; }

  private:
    HANDLE mutex_ = nullptr;
    bool held_ = false;
};
