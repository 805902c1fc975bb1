// PDEV: the rendering library's record of one printer device context, one
// zero-filled block of 37,183 bytes from its own block pool: the device
// layer's head (6,460 bytes), the job's DRV_DEVMODE (2,615 bytes) and the
// page-language writer's JOB_STATE (28,108 bytes). Bytes 0 to 9,074 are the
// JOB_SETTINGS_BLOCK that the user-interface library reads by escape, so the
// head's layout is fixed byte for byte; its handle and address slots are four
// bytes wide and mean nothing outside this library.
#pragma once

#include <cstddef>

#include <w32/windows.h>

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/pdl/tgcmn/job_state.h"
#include "settings/drv_devmode.h"

struct OUTPUT_CHANNEL;

constexpr DWORD PDEV_SIGNATURE = 0x50584C44;
constexpr DWORD PDEV_HEAD_SIZE = 6460;
constexpr DWORD PDEV_SIZE = 37183;
constexpr DWORD PDEV_ENV_OFFSET = 7876; // ENV_EXTRA from the PDEV start
constexpr DWORD JOB_SETTINGS_BLOCK_SIZE = 9075;

// Flags word.
constexpr DWORD PDEV_DOCUMENT_STARTED = 0x1;
constexpr DWORD PDEV_OUTPUT_FAILED = 0x2; // abort: drawing and writes fail from now on
constexpr DWORD PDEV_RESET = 0x4;         // reset inside a document
constexpr DWORD PDEV_SKIP_OUTPUT = 0x8;   // drawing and writes succeed without output
constexpr DWORD PDEV_PAGE_STARTED = 0x10;
constexpr DWORD PDEV_OUTPUT_OPEN = 0x40;
// The watermark of a page that stays blank is drawn without output: the
// page is not ejected, and its watermark would land on the next one.
constexpr DWORD PDEV_WATERMARK_LEFT_OUT = 0x80;
// A PC fax asked to make an overlay form makes none (its dots are not a
// paper job's): the job says so at its first page.
constexpr DWORD PDEV_FORM_NOT_MADE = 0x100;

// Output records (kinds of the record type byte).
constexpr BYTE RECORD_OPEN = 1;
constexpr BYTE RECORD_SECTION = 2;
constexpr BYTE RECORD_DATA = 3;
constexpr BYTE RECORD_FINISH = 4;
constexpr BYTE RECORD_CLOSE = 5;
constexpr BYTE RECORD_EMBED_OVERLAY = 6;

constexpr DWORD RECORD_HEADER_SIZE = 4;
constexpr DWORD RECORD_CAPACITY = 4092;

// Order modes of the page store.
constexpr SHORT ORDER_PASS_THROUGH = 1;
constexpr SHORT ORDER_BOOKLET = 4;

// Overlay modes.
constexpr BYTE OVERLAY_NONE = 1;
constexpr BYTE OVERLAY_CREATE = 2;
constexpr BYTE OVERLAY_PRINT = 3;

// The write callback takes a 16-bit count: at most 65,535 bytes per call.
constexpr DWORD WRITE_CALLBACK_MAX = 0xFFFF;
typedef BOOL (*PDEV_WRITE_CALLBACK)(PDEV* pdev, const void* bytes, WORD count);
typedef BOOL (*PDEV_FLUSH_CALLBACK)(PDEV* pdev);

#pragma pack(push, 1)
// The watermark of a raster page that the user-interface library announces
// (its grey escape) before drawing the watermark text: the text goes to a
// mask of its own, a 1-bit bitmap of the drawing surface's size, which goes
// to the page as the watermark image beside each band or page it belongs
// to. A banded page is drawn once without output first (the counting pass)
// to learn which of its text calls is the watermark's: the last one.
struct RASTER_WATERMARK {
    HSURF mask;    // null when no watermark is announced
    BYTE counting; // the counting pass of a banded page is being drawn
    BYTE reserved5[3];
    DWORD textCalls; // text calls of the banded page, from its counting pass
    DWORD textIndex; // text calls of the band being drawn
};
static_assert(sizeof(RASTER_WATERMARK) == 16);

struct PDEV {
    DWORD signature; // PDEV_SIGNATURE
    DWORD flags;
    DWORD reserved8;
    BLOCK_POOL* pool;
    HANDLE printer;
    DWORD recordCapacity;      // RECORD_CAPACITY
    DWORD recordWritePosition; // next byte in recordBuffer
    DWORD recordUsed;          // data bytes in the current record
    BYTE recordBuffer[RECORD_HEADER_SIZE + RECORD_CAPACITY];
    // The page row of the top of the band being drawn while a banded page is
    // drawn, else 0: the path and clip writers add it back to the band's
    // coordinates, so that a figure lands where it lies on the page.
    LONG bandTop;
    BYTE reserved4132[4];
    WCHAR* documentName; // from the pool, or null
    LONG copies;
    HANDLE engineDevice;
    HANDLE surface;
    HANDLE palette;
    DWORD pageCounter;
    BYTE recordType;
    BYTE drawingFlag;
    SHORT orderMode;
    SHORT openCopies;
    SHORT section;
    LONG pageHeight;
    LONG bandIndex;
    LONG scale; // 1/10,000
    LONG cellX;
    LONG cellY;
    BYTE layoutArea[1728];
    SHORT pageOrientation;
    BYTE overlayMode;
    BYTE watermarkMode;
    RASTER_WATERMARK rasterWatermark;
    BYTE reserved5936[504];
    PDEV_WRITE_CALLBACK writeCallback;
    PDEV_FLUSH_CALLBACK flushCallback;
    OUTPUT_CHANNEL* outputChannel;
    WORD envOffset; // PDEV_ENV_OFFSET
    WORD pdevSize;  // PDEV_SIZE
    DWORD signature2;
    DRV_DEVMODE devmode;
    JOB_STATE jobState;
};
#pragma pack(pop)

static_assert(sizeof(PDEV) == PDEV_SIZE);
#define PDEV_AT(field, offset) static_assert(offsetof(PDEV, field) == (offset), #field)
PDEV_AT(signature, 0);
PDEV_AT(flags, 4);
PDEV_AT(reserved8, 8);
PDEV_AT(pool, 12);
PDEV_AT(printer, 16);
PDEV_AT(recordCapacity, 20);
PDEV_AT(recordWritePosition, 24);
PDEV_AT(recordUsed, 28);
PDEV_AT(recordBuffer, 32);
PDEV_AT(bandTop, 4128);
PDEV_AT(reserved4132, 4132);
PDEV_AT(documentName, 4136);
PDEV_AT(copies, 4140);
PDEV_AT(engineDevice, 4144);
PDEV_AT(surface, 4148);
PDEV_AT(palette, 4152);
PDEV_AT(pageCounter, 4156);
PDEV_AT(recordType, 4160);
PDEV_AT(drawingFlag, 4161);
PDEV_AT(orderMode, 4162);
PDEV_AT(openCopies, 4164);
PDEV_AT(section, 4166);
PDEV_AT(pageHeight, 4168);
PDEV_AT(bandIndex, 4172);
PDEV_AT(scale, 4176);
PDEV_AT(cellX, 4180);
PDEV_AT(cellY, 4184);
PDEV_AT(layoutArea, 4188);
PDEV_AT(pageOrientation, 5916);
PDEV_AT(overlayMode, 5918);
PDEV_AT(watermarkMode, 5919);
PDEV_AT(rasterWatermark, 5920);
PDEV_AT(reserved5936, 5936);
PDEV_AT(writeCallback, 6440);
PDEV_AT(flushCallback, 6444);
PDEV_AT(outputChannel, 6448);
PDEV_AT(envOffset, 6452);
PDEV_AT(pdevSize, 6454);
PDEV_AT(signature2, 6456);
PDEV_AT(devmode, PDEV_HEAD_SIZE);
PDEV_AT(devmode.PublicMirror, PDEV_HEAD_SIZE + DRV_EXTRA_OFFSET);
PDEV_AT(jobState, JOB_SETTINGS_BLOCK_SIZE);
#undef PDEV_AT
static_assert(PDEV_HEAD_SIZE + DRV_DEVMODE_SIZE == JOB_SETTINGS_BLOCK_SIZE);
static_assert(PDEV_HEAD_SIZE + ENV_EXTRA_OFFSET == PDEV_ENV_OFFSET);
static_assert(ENV_EXTRA_BYTES == ENV_EXTRA_SIZE);
static_assert(PDEV_ENV_OFFSET + ENV_EXTRA_BYTES == JOB_SETTINGS_BLOCK_SIZE);

// The PDEV behind a surface the driver made (its dhpdev); null for a null
// surface.
inline PDEV* PdevOf(SURFOBJ* pso) {
    return pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
}
