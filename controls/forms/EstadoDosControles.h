#pragma once
// What the controls of a form hold as it was built, kept to bring the form back to it when it serves
// again: for each control, whether it is hidden and enabled and its value (text, mark, chosen entry).
// For a form that is never shown: hiding is kept as isHidden reads it.

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

class TEstadoDosControles {
public:
    // Keeps the state of every control under the form.
    void Guarda(QWidget& Forma);
    // Gives every kept control its kept state back; false, with nothing done, when the form's objects
    // are no longer the ones kept (one made or removed since), which only building it again undoes.
    // The controls in valoresMantidos keep their value (their caller sets it again before anything
    // reads it); whether they are hidden or enabled still comes back.
    bool Restaura(const std::vector<const QWidget*>& valoresMantidos = {}) const;

private:
    // What a control is, found once when it is kept.
    enum class TTipo { Selecao, Grupo, Combo, Edit, Botao, Outro };
    struct TControle {
        QPointer<QWidget> Controle;
        TTipo Tipo = TTipo::Outro;
        bool Oculto = false;
        bool Desabilitado = false;
        QVariant Valor;
    };
    void GuardaFilhos(QWidget& Pai);
    static TTipo TipoDe(QWidget& w);
    static void RestauraControle(const TControle& c, bool comValor);
    int ObjetosDaForma() const;

    QPointer<QWidget> forma_;
    int objetos_ = 0;
    std::vector<TControle> controles_;
};
