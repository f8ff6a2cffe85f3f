#pragma once

// Resource and command ids shared by velloquin.rc and the windows.

#define IDM_MAINMENU1 100
#define IDM_N2 101
#define IDM_N3 102
#define IDM_N4 103
#define IDR_LOGO 200
