#pragma once

// Every fatal error of the start-up ends here. Works before the address table is raised.
extern "C" [[noreturn]] void halt_with_message(const char* message);
