#pragma once
// What a process without a person at the screen does differently from one with a person.

class QWidget;

// A process without a person at the screen, or on the offscreen platform, takes Qt's own event
// dispatcher instead of glib's. A value the environment already gives for QT_NO_GLIB is kept.
// Settled before the application object is made.
void EscolheDespachoEventos(bool semPessoa);

// Without a person, Qt paints with one helper thread instead of one per core. Settled after the
// application object is made.
void PintaComUmaLinha(bool semPessoa);

// Without a person on the offscreen platform nobody can see a window: the window and its children
// are not painted. A picture of it (QWidget::grab) must turn painting on again first.
void PintaSoQuandoRetratada(QWidget& janela, bool semPessoa);
