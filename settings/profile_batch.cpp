// A batch of profile changes to one file, made in memory: the file's lines
// are read once, each change works on them as the system's profile writer
// works on the file (the same lines found, replaced, inserted and removed),
// and the lines are written once at the end.
#include "settings/profile_batch.h"

#include "settings/driver_services.h"

#include <cstring>

namespace {

enum : int { kAnsi = 0, kUtf16LE = 1, kUtf16BE = 2, kUtf8 = 3 };
enum : int { kOther, kSection, kKey, kComment, kBlank };

// A line's kind and name are taken when the line is made (its text never
// changes after), so that a search for a section or key classifies nothing.
struct BATCH_LINE {
    DWORD offset; // into the batch's text
    DWORD length; // characters, without the line end
    int kind;     // kSection, kKey, ... as Classify gives it
    DWORD nameOffset, nameLength;
};

struct PROFILE_BATCH {
    WCHAR path[MAX_PATH];
    int encoding;
    bool exists;  // the file is there, or a change will make it
    bool changed; // the lines differ from the file
    // Every line's text, one after the other; a changed line gets new text
    // at the end and leaves its old text unused.
    WCHAR* text;
    DWORD textLength;
    DWORD textCapacity;
    BATCH_LINE* lines;
    DWORD lineCount;
    DWORD lineCapacity;
};

// The calling thread's open batch: the profile calls of other threads go to
// the file itself.
thread_local PROFILE_BATCH* g_batch = nullptr;

// Grows a block of `unit`-byte items to hold `needed` items (doubling).
bool Reserve(void** block, DWORD* capacity, DWORD needed, DWORD unit) {
    if (needed <= *capacity) return true;
    DWORD grown = *capacity < 64 ? 64 : *capacity;
    while (grown < needed) {
        if (grown > 0x3FFFFFFF / unit) return false;
        grown *= 2;
    }
    void* bigger = AllocLockedBlock(grown * unit);
    if (bigger == nullptr) return false;
    if (*block != nullptr) {
        std::memcpy(bigger, *block, static_cast<size_t>(*capacity) * unit);
        FreeLockedBlock(*block);
    }
    *block = bigger;
    *capacity = grown;
    return true;
}

bool ReserveText(PROFILE_BATCH* b, DWORD more) {
    void* block = b->text;
    const bool ok = b->textLength + more >= b->textLength &&
                    Reserve(&block, &b->textCapacity, b->textLength + more, sizeof(WCHAR));
    b->text = static_cast<WCHAR*>(block);
    return ok;
}

bool ReserveLines(PROFILE_BATCH* b, DWORD more) {
    void* block = b->lines;
    const bool ok = Reserve(&block, &b->lineCapacity, b->lineCount + more, sizeof(BATCH_LINE));
    b->lines = static_cast<BATCH_LINE*>(block);
    return ok;
}

void FreeBatch(PROFILE_BATCH* b) {
    if (b == nullptr) return;
    FreeLockedBlock(b->text);
    FreeLockedBlock(b->lines);
    FreeLockedBlock(b);
}

// ---------------------------------------------------------------------------
// Lines as the profile functions see them.

struct VIEW {
    const WCHAR* at;
    DWORD length;
};

bool IsBlank(WCHAR c) {
    return c == u' ' || c == u'\t';
}

VIEW Trim(VIEW v) {
    while (v.length > 0 && IsBlank(v.at[0])) {
        ++v.at;
        --v.length;
    }
    while (v.length > 0 && IsBlank(v.at[v.length - 1]))
        --v.length;
    return v;
}

VIEW Whole(LPCWSTR text) {
    return VIEW{text, static_cast<DWORD>(lstrlenW(text))};
}

struct CLASSIFIED {
    int kind;
    VIEW name;
    VIEW value;
};

// A line's kind and names: its contents end at a NUL; a section names what
// stands between '[' and ']'; a key line is "name=value" or a name alone.
CLASSIFIED Classify(VIEW line) {
    DWORD n = 0;
    while (n < line.length && line.at[n] != 0)
        ++n;
    const VIEW t = Trim(VIEW{line.at, n});
    CLASSIFIED c{kOther, {line.at, 0}, {line.at, 0}};
    if (t.length == 0) {
        c.kind = kBlank;
    } else if (t.at[0] == u'[') {
        c.kind = kSection;
        DWORD close = 1;
        while (close < t.length && t.at[close] != u']')
            ++close;
        c.name = Trim(VIEW{t.at + 1, close - 1});
    } else if (t.at[0] == u';') {
        c.kind = kComment;
    } else {
        c.kind = kKey;
        DWORD eq = 0;
        while (eq < t.length && t.at[eq] != u'=')
            ++eq;
        if (eq == t.length) {
            c.name = t;
        } else {
            c.name = Trim(VIEW{t.at, eq});
            c.value = Trim(VIEW{t.at + eq + 1, t.length - eq - 1});
        }
    }
    return c;
}

// The case folding of the names of a profile.
WCHAR Fold(WCHAR c) {
    if (c >= u'a' && c <= u'z') return static_cast<WCHAR>(c - 0x20);
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
    if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x149) return static_cast<WCHAR>(c - 1);
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 0x20);
    return c;
}

bool SameName(VIEW a, VIEW b) {
    if (a.length != b.length) return false;
    for (DWORD i = 0; i < a.length; ++i)
        if (Fold(a.at[i]) != Fold(b.at[i])) return false;
    return true;
}

VIEW LineView(const PROFILE_BATCH* b, DWORD i) {
    return VIEW{b->text + b->lines[i].offset, b->lines[i].length};
}

VIEW NameView(const PROFILE_BATCH* b, DWORD i) {
    return VIEW{b->text + b->lines[i].nameOffset, b->lines[i].nameLength};
}

// A new line at `i`: its place in the text, its kind and name.
void SetLine(PROFILE_BATCH* b, DWORD i, DWORD offset, DWORD length) {
    BATCH_LINE& line = b->lines[i];
    line.offset = offset;
    line.length = length;
    const CLASSIFIED c = Classify(LineView(b, i));
    line.kind = c.kind;
    line.nameOffset = static_cast<DWORD>(c.name.at - b->text);
    line.nameLength = c.name.length;
}

// The first section of the name: its header line and the line after its
// last (the next header or the end).
bool FindSection(const PROFILE_BATCH* b, VIEW name, DWORD* header, DWORD* end) {
    for (DWORD i = 0; i < b->lineCount; ++i) {
        if (b->lines[i].kind != kSection || !SameName(NameView(b, i), name)) continue;
        *header = i;
        *end = i + 1;
        while (*end < b->lineCount && b->lines[*end].kind != kSection)
            ++*end;
        return true;
    }
    return false;
}

LONG FindKey(const PROFILE_BATCH* b, DWORD header, DWORD end, VIEW key) {
    for (DWORD i = header + 1; i < end; ++i)
        if (b->lines[i].kind == kKey && SameName(NameView(b, i), key)) return static_cast<LONG>(i);
    return -1;
}

void EraseLines(PROFILE_BATCH* b, DWORD from, DWORD count) {
    std::memmove(b->lines + from, b->lines + from + count,
                 (b->lineCount - from - count) * sizeof(BATCH_LINE));
    b->lineCount -= count;
}

// Puts the lines of a new text (parts joined, as one written line) in place
// of `replaced` lines at `at`. False, with nothing changed, when memory runs
// out.
bool PlaceText(PROFILE_BATCH* b, DWORD at, DWORD replaced, const VIEW* parts, int partCount) {
    // A part taken from a line (a key's old name) is found again by its
    // place in the text, which growing the text moves.
    constexpr int kMostParts = 3;
    if (partCount > kMostParts) return false;
    LONG inText[kMostParts];
    DWORD length = 0;
    for (int i = 0; i < partCount; ++i) {
        const bool within =
            b->text != nullptr && parts[i].at >= b->text && parts[i].at < b->text + b->textLength;
        inText[i] = within ? static_cast<LONG>(parts[i].at - b->text) : -1;
        length += parts[i].length;
    }
    // Room for the text and for every line it may make.
    if (!ReserveText(b, length + 1) || !ReserveLines(b, length + 1)) return false;
    WCHAR* text = b->text + b->textLength;
    DWORD n = 0;
    for (int i = 0; i < partCount; ++i) {
        const WCHAR* from = inText[i] >= 0 ? b->text + inText[i] : parts[i].at;
        std::memcpy(text + n, from, parts[i].length * sizeof(WCHAR));
        n += parts[i].length;
    }
    // The lines the text makes, split as a reader splits the file: at CR LF,
    // CR or LF; the text's own end is a line end.
    DWORD placed = 0;
    for (DWORD i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n') continue;
        ++placed;
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    }
    const DWORD after = at + replaced;
    std::memmove(b->lines + at + placed, b->lines + after, (b->lineCount - after) * sizeof(BATCH_LINE));
    b->lineCount = b->lineCount - replaced + placed;
    DWORD line = at, start = 0;
    for (DWORD i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n') continue;
        SetLine(b, line++, b->textLength + start, i - start);
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    b->textLength += n;
    b->changed = true;
    b->exists = true;
    return true;
}

// ---------------------------------------------------------------------------
// Reading the file and writing it.

bool ReadWhole(LPCWSTR path, BYTE** bytes, DWORD* count, bool* exists) {
    *bytes = nullptr;
    *count = 0;
    *exists = false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok && size > 0) {
        *bytes = static_cast<BYTE*>(AllocLockedBlock(size));
        DWORD got = 0;
        ok = *bytes != nullptr && ReadFile(file, *bytes, size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    if (!ok) {
        FreeLockedBlock(*bytes);
        *bytes = nullptr;
        return false;
    }
    *count = size;
    *exists = true;
    return true;
}

// UTF-8 as the profile functions read it: a byte that starts no sequence,
// and a sequence whose next bytes are not all continuation bytes, give
// U+FFFD (the text goes on at the next byte); a sequence the end cuts short
// gives U+FFFD and ends the text; a code point past U+FFFF becomes a
// surrogate pair. The characters, at most one for each byte, go to `out`.
DWORD DecodeUtf8(const BYTE* bytes, DWORD n, WCHAR* out) {
    DWORD chars = 0;
    for (DWORD i = 0; i < n;) {
        const BYTE lead = bytes[i];
        DWORD c = 0, length = 0;
        if (lead < 0x80) {
            c = lead, length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1Fu, length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0Fu, length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07u, length = 4;
        } else {
            out[chars++] = 0xFFFD;
            ++i;
            continue;
        }
        if (n - i < length) {
            out[chars++] = 0xFFFD;
            break;
        }
        bool whole = true;
        for (DWORD k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) whole = false;
            c = (c << 6) | (bytes[i + k] & 0x3Fu);
        }
        i += whole ? length : 1;
        if (!whole) {
            out[chars++] = 0xFFFD;
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out[chars++] = static_cast<WCHAR>(0xD800 + (c >> 10));
            out[chars++] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
        } else {
            out[chars++] = static_cast<WCHAR>(c);
        }
    }
    return chars;
}

// UTF-8 as the profile functions write it: a surrogate pair as its code
// point, a surrogate without its partner as U+FFFD. At most three bytes for
// each character go to `out`.
DWORD EncodeUtf8(const WCHAR* text, DWORD n, BYTE* out) {
    DWORD count = 0;
    for (DWORD i = 0; i < n; ++i) {
        DWORD c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out[count++] = static_cast<BYTE>(c);
        } else if (c < 0x800) {
            out[count++] = static_cast<BYTE>(0xC0 | (c >> 6));
            out[count++] = static_cast<BYTE>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[count++] = static_cast<BYTE>(0xE0 | (c >> 12));
            out[count++] = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
            out[count++] = static_cast<BYTE>(0x80 | (c & 0x3F));
        } else {
            out[count++] = static_cast<BYTE>(0xF0 | (c >> 18));
            out[count++] = static_cast<BYTE>(0x80 | ((c >> 12) & 0x3F));
            out[count++] = static_cast<BYTE>(0x80 | ((c >> 6) & 0x3F));
            out[count++] = static_cast<BYTE>(0x80 | (c & 0x3F));
        }
    }
    return count;
}

// The file's text into the batch's lines; false without memory.
bool Decode(PROFILE_BATCH* b, const BYTE* bytes, DWORD n) {
    DWORD chars = 0;
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        b->encoding = kUtf8;
        if (!ReserveText(b, n - 3 + 1)) return false;
        chars = DecodeUtf8(bytes + 3, n - 3, b->text);
    } else if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        b->encoding = bytes[0] == 0xFF ? kUtf16LE : kUtf16BE;
        chars = (n - 2) / 2;
        if (!ReserveText(b, chars + 1)) return false;
        for (DWORD i = 0; i < chars; ++i) {
            const BYTE first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
            b->text[i] =
                static_cast<WCHAR>(b->encoding == kUtf16LE ? first | (second << 8) : (first << 8) | second);
        }
    } else if (n > 0) {
        b->encoding = kAnsi;
        const int wide =
            MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(n), nullptr, 0);
        chars = wide > 0 ? static_cast<DWORD>(wide) : 0;
        if (!ReserveText(b, chars + 1)) return false;
        if (chars > 0)
            MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(n), b->text,
                                static_cast<int>(chars));
    }
    b->textLength = chars;
    // Lines end at CR LF, CR or LF; a last line may lack its end.
    DWORD start = 0;
    while (start < chars) {
        DWORD end = start;
        while (end < chars && b->text[end] != u'\r' && b->text[end] != u'\n')
            ++end;
        if (!ReserveLines(b, 1)) return false;
        SetLine(b, b->lineCount++, start, end - start);
        if (end == chars) break;
        start = end + (b->text[end] == u'\r' && end + 1 < chars && b->text[end + 1] == u'\n' ? 2 : 1);
    }
    return true;
}

// The lines, each followed by CR LF, in the file's encoding.
bool Encode(const PROFILE_BATCH* b, BYTE** bytes, DWORD* count) {
    DWORD chars = 0;
    for (DWORD i = 0; i < b->lineCount; ++i)
        chars += b->lines[i].length + 2;
    auto* joined = static_cast<WCHAR*>(AllocLockedBlock((chars + 1) * sizeof(WCHAR)));
    if (joined == nullptr) return false;
    DWORD n = 0;
    for (DWORD i = 0; i < b->lineCount; ++i) {
        std::memcpy(joined + n, b->text + b->lines[i].offset, b->lines[i].length * sizeof(WCHAR));
        n += b->lines[i].length;
        joined[n++] = u'\r';
        joined[n++] = u'\n';
    }
    bool ok = true;
    *bytes = nullptr;
    *count = 0;
    if (b->encoding == kAnsi) {
        const int size =
            n > 0 ? WideCharToMultiByte(CP_ACP, 0, joined, static_cast<int>(n), nullptr, 0, nullptr, nullptr)
                  : 0;
        if (size > 0) {
            *bytes = static_cast<BYTE*>(AllocLockedBlock(static_cast<DWORD>(size)));
            ok = *bytes != nullptr;
            if (ok)
                WideCharToMultiByte(CP_ACP, 0, joined, static_cast<int>(n), reinterpret_cast<LPSTR>(*bytes),
                                    size, nullptr, nullptr);
            *count = ok ? static_cast<DWORD>(size) : 0;
        }
    } else if (b->encoding == kUtf8) {
        *bytes = static_cast<BYTE*>(AllocLockedBlock(3 + 3 * n));
        ok = *bytes != nullptr;
        if (ok) {
            (*bytes)[0] = 0xEF;
            (*bytes)[1] = 0xBB;
            (*bytes)[2] = 0xBF;
            *count = 3 + EncodeUtf8(joined, n, *bytes + 3);
        }
    } else {
        *bytes = static_cast<BYTE*>(AllocLockedBlock(2 + 2 * n));
        ok = *bytes != nullptr;
        if (ok) {
            const bool little = b->encoding == kUtf16LE;
            (*bytes)[0] = little ? 0xFF : 0xFE;
            (*bytes)[1] = little ? 0xFE : 0xFF;
            for (DWORD i = 0; i < n; ++i) {
                (*bytes)[2 + 2 * i] = static_cast<BYTE>(little ? joined[i] & 0xFF : joined[i] >> 8);
                (*bytes)[3 + 2 * i] = static_cast<BYTE>(little ? joined[i] >> 8 : joined[i] & 0xFF);
            }
            *count = 2 + 2 * n;
        }
    }
    FreeLockedBlock(joined);
    return ok;
}

// Writes the bytes into a new file beside `path`, which then takes its
// place; on failure the new file goes and `path` stays as it was.
bool WriteReplacing(LPCWSTR path, const BYTE* bytes, DWORD count) {
    WCHAR folder[MAX_PATH];
    if (!FolderOfPath(path, folder)) lstrcpyW(folder, u".");
    WCHAR staging[MAX_PATH];
    if (GetTempFileNameW(folder, u"pfb", 0, staging) == 0) return false;
    HANDLE file =
        CreateFileW(staging, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        const BYTE none = 0;
        DWORD written = 0;
        ok = WriteFile(file, bytes != nullptr ? bytes : &none, count, &written, nullptr) && written == count;
        ok = CloseHandle(file) && ok;
    }
    ok = ok && MoveFileExW(staging, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFileW(staging);
    return ok;
}

bool Holds(LPCWSTR file) {
    return g_batch != nullptr && file != nullptr && lstrcmpiW(file, g_batch->path) == 0;
}

} // namespace

int BeginProfileBatch(LPCWSTR file) {
    if (g_batch != nullptr || file == nullptr || file[0] == 0 || lstrlenW(file) >= MAX_PATH) return 0;
    auto* b = static_cast<PROFILE_BATCH*>(AllocLockedBlock(sizeof(PROFILE_BATCH)));
    if (b == nullptr) return 0;
    lstrcpyW(b->path, file);
    BYTE* bytes = nullptr;
    DWORD count = 0;
    bool ok = ReadWhole(file, &bytes, &count, &b->exists) && Decode(b, bytes, count);
    FreeLockedBlock(bytes);
    if (!ok) {
        FreeBatch(b);
        return 0;
    }
    g_batch = b;
    return 1;
}

int EndProfileBatch(int keep) {
    PROFILE_BATCH* b = g_batch;
    if (b == nullptr) return 0;
    g_batch = nullptr;
    bool ok = true;
    if (keep && b->changed) {
        BYTE* bytes = nullptr;
        DWORD count = 0;
        ok = Encode(b, &bytes, &count) && WriteReplacing(b->path, bytes, count);
        FreeLockedBlock(bytes);
    }
    FreeBatch(b);
    return ok ? 1 : 0;
}

int ProfileBatchWrite(LPCWSTR section, LPCWSTR key, LPCWSTR text, LPCWSTR file, BOOL* result) {
    if (!Holds(file)) return 0;
    PROFILE_BATCH* b = g_batch;
    *result = FALSE;
    if (section == nullptr) return 1;
    const VIEW app = Trim(Whole(section));
    DWORD header = 0, end = 0;
    const bool found = FindSection(b, app, &header, &end);
    *result = TRUE;
    if (key == nullptr || text == nullptr) {
        // A deletion that finds nothing still makes a missing file, empty.
        if (!found) {
            if (!b->exists) b->changed = b->exists = true;
            return 1;
        }
        if (key == nullptr) {
            do
                EraseLines(b, header, end - header);
            while (FindSection(b, app, &header, &end));
            b->changed = true;
            return 1;
        }
        const VIEW name = Trim(Whole(key));
        for (LONG k; (k = FindKey(b, header, end, name)) >= 0; --end) {
            EraseLines(b, static_cast<DWORD>(k), 1);
            b->changed = true;
        }
        return 1;
    }
    const VIEW name = Trim(Whole(key));
    const VIEW equals{u"=", 1};
    const VIEW value = Whole(text);
    if (!found) {
        const VIEW headerParts[] = {{u"[", 1}, app, {u"]", 1}};
        const VIEW lineParts[] = {name, equals, value};
        const DWORD at = b->lineCount;
        const bool changed = b->changed, exists = b->exists;
        if (PlaceText(b, at, 0, headerParts, 3) && PlaceText(b, b->lineCount, 0, lineParts, 3)) return 1;
        // Without its key line the header goes too.
        b->lineCount = at;
        b->changed = changed;
        b->exists = exists;
        *result = FALSE;
        return 1;
    }
    const LONG k = FindKey(b, header, end, name);
    if (k >= 0) {
        // The line keeps the spelling of its name; the same text is no change.
        const VIEW old = LineView(b, static_cast<DWORD>(k));
        const VIEW oldName = NameView(b, static_cast<DWORD>(k));
        if (old.length == oldName.length + 1 + value.length &&
            std::memcmp(old.at, oldName.at, oldName.length * sizeof(WCHAR)) == 0 &&
            old.at[oldName.length] == u'=' &&
            std::memcmp(old.at + oldName.length + 1, value.at, value.length * sizeof(WCHAR)) == 0)
            return 1;
        const VIEW parts[] = {oldName, equals, value};
        if (!PlaceText(b, static_cast<DWORD>(k), 1, parts, 3)) *result = FALSE;
        return 1;
    }
    // A new key goes after the section's last line that is not blank.
    DWORD at = end;
    while (at > header + 1 && b->lines[at - 1].kind == kBlank)
        --at;
    const VIEW parts[] = {name, equals, value};
    if (!PlaceText(b, at, 0, parts, 3)) *result = FALSE;
    return 1;
}

int ProfileBatchRead(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, LPWSTR buffer, DWORD size,
                     LPCWSTR file, DWORD* result) {
    if (!Holds(file) || section == nullptr || key == nullptr || buffer == nullptr || size == 0) return 0;
    const PROFILE_BATCH* b = g_batch;
    DWORD header = 0, end = 0;
    LONG k = -1;
    if (FindSection(b, Trim(Whole(section)), &header, &end)) k = FindKey(b, header, end, Trim(Whole(key)));
    VIEW value{u"", 0};
    if (k >= 0) {
        value = Classify(LineView(b, static_cast<DWORD>(k))).value;
        // A value in quotes of one kind is read without them.
        if (value.length >= 2 && (value.at[0] == u'"' || value.at[0] == u'\'') &&
            value.at[value.length - 1] == value.at[0]) {
            ++value.at;
            value.length -= 2;
        }
    } else if (defaultText != nullptr) {
        value = Whole(defaultText);
        while (value.length > 0 && IsBlank(value.at[value.length - 1]))
            --value.length;
    }
    const DWORD n = value.length < size ? value.length : size - 1;
    std::memcpy(buffer, value.at, n * sizeof(WCHAR));
    buffer[n] = 0;
    *result = n;
    return 1;
}
