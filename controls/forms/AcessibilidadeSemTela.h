#pragma once
// Without a screen (the offscreen platform) no assistive technology reads a window and accessibility
// cannot be turned on, yet Qt builds its full accessibility description of each control the first
// time the control's caption or state changes, and a form built for every file pays for it on every
// control. There a plain description that says nothing stands in for Qt's.

// Installs the stand-in once per process on the offscreen platform; elsewhere it does nothing.
void UsaAcessibilidadeSemTela();
