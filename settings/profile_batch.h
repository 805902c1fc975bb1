// A batch of profile changes to one file, made in memory and written in one
// piece. Each profile write of the system reads, changes and rewrites the
// whole file, so a writer of a few hundred values takes time in proportion
// to the file times its values; between BeginProfileBatch and
// EndProfileBatch, ProfileWriteString and ProfileReadString (not
// ProfileReadInt) on the batch's file work on its lines in memory, by the rules of
// the system's profile functions, and the file is written once at the end,
// byte for byte as the single writes would have left it.
//
// One batch is open at a time on each thread, for that thread's calls. The file keeps its encoding: the ANSI
// code page, or UTF-16 or UTF-8 with the byte-order mark it begins with.
#pragma once

#include <w32/windows.h>

// 1 when the batch holds the file; 0 when it cannot (another batch is open,
// the file cannot be read, memory runs out): the writes then go to the file
// directly.
int BeginProfileBatch(LPCWSTR file);
// Ends the open batch. With keep 1 the changes are written (through a new
// file that then takes the old one's place, so a failed write leaves the
// file as it was); with keep 0 they are dropped. 1 when nothing needed
// writing or the write succeeded; 0 when it failed or no batch is open.
int EndProfileBatch(int keep);

// The calls the profile wrappers pass to the open batch: 1 when the batch
// holds `file` and answered the call in *result.
int ProfileBatchWrite(LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file, BOOL* result);
int ProfileBatchRead(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size,
                     LPCWSTR file, DWORD* result);
