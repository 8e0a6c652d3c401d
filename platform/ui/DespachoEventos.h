#pragma once
// Which event loop a process takes; settled before its application object is made.

// A process without a person at the screen, or on the offscreen platform, takes Qt's own event
// dispatcher instead of glib's. A value the environment already gives for QT_NO_GLIB is kept.
void EscolheDespachoEventos(bool semPessoa);
