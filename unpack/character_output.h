#pragma once

// Writes to the PL011 that was named when the image was packed, or nowhere when none was.
void write_text(const char* text);
