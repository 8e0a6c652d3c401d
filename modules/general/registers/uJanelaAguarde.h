#pragma once
// The borderless wait window of a long save or load: shown centred on the desktop while it lives.

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

// The waits of the period archive.
enum class TAguarde { SalvandoPeriodo, GerandoArquivo, CarregandoArquivo };

class TJanelaAguarde {
public:
    // Nothing is shown when mostra is false.
    TJanelaAguarde(bool mostra, TAguarde qual);
    QWidget* Janela() const { return janela_.get(); }

private:
    std::unique_ptr<QWidget> janela_;
};
