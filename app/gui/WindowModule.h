// The window lives in a module of its own, loaded only when the window is
// wanted, so that batch runs never load the window toolkit.
#ifndef VELMORA_APP_GUI_WINDOWMODULE_H
#define VELMORA_APP_GUI_WINDOWMODULE_H

// The module's one entry: runs the application with its window until the
// window closes; returns the exit status (always 0). sealKey is the key the
// program took out of its environment (TakenHardwareSealKey), kept by the
// program for the process's life; the module never reads the environment
// for it.
extern "C" int VelmoraRunWindow(int argc, char **argv, const char *sealKey);

#define VELMORA_WINDOW_ENTRY "VelmoraRunWindow"
#define VELMORA_WINDOW_MODULE "velmora-window.so"

#endif
