// Start-up registration of the imaging subsystem: its picture file formats and clipboard formats.
#pragma once

namespace pemtrix {

// "bmp" ("Bitmaps") and "cbm" ("Compressed Bitmaps") and the clipboard DIB format to the safety
// bitmap; "PCD" ("PCD Bitmaps") to the Photo CD picture class, and the Photo CD dialog to the picture
// file loader; the JPEG extensions to the safe JPEG classes. Later registrations of an extension win.
// The image-pack classes for streaming.
void RegisterImaging();
// Takes the classes registered above out of the picture registry again.
void UnregisterImaging();

} // namespace pemtrix
