// Small file routines of the rendering library's temporary files (the fax
// batch and common files, the spill file of held pages): write a block into
// a file created anew or at its end, read a file whole, and send a file
// through the PDEV's write callback.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Bytes per call of the write callback when a file or a buffer is sent.
constexpr DWORD FILE_SEND_PIECE = 16384;

// Writes count bytes into path: when *byteCount is 0 the file is created anew
// (CreateAndWriteFile), otherwise it is opened, or created when missing, and
// the bytes go to its end (OpenAndAppendFile). Both open for writing, shared
// for reading and writing, with normal attributes. Returns 1 when every byte
// was written, and only then adds count to *byteCount (the caller's count of
// bytes in the file since it was started); 0 otherwise.
int AppendToFile(LPCWSTR path, const void* bytes, DWORD count, DWORD* byteCount);
int CreateAndWriteFile(LPCWSTR path, const void* bytes, DWORD count);
int OpenAndAppendFile(LPCWSTR path, const void* bytes, DWORD count);

// Reads the existing file path whole (opened for reading, not shared) into a
// new locked block that the caller frees with FreeLockedBlock. Returns 1 with
// the block and its size; 0 with a null block and size 0 when the file cannot
// be opened or read, or is empty.
int LoadFileBuffer(LPCWSTR path, BYTE** buffer, DWORD* size);

// Sends the file path whole through the PDEV's write callback in pieces of
// FILE_SEND_PIECE bytes (one call when it is smaller). Returns 1 when the
// file was read and every piece accepted; 0 when it cannot be opened or read,
// is empty, or the output refuses a piece (nothing more of it is sent).
int SendFile(PDEV* pdev, LPCWSTR path);
