#include "platform/data/RememberedFields.h"

#include <cstring>
#include <utility>

// A field not at its slot, moved, or first asked for.
TField& TCamposLembrados::Procura(const TDataSet& dataSet, TNomeDeCampo nome) {
    TLembrado& lembrado = Lembrado(nome);
    // The same field under a name text of new storage is still the one: kept with that text.
    if (lembrado.campo &&
        static_cast<unsigned>(lembrado.lugar) < static_cast<unsigned>(dataSet.FieldCount()) &&
        &dataSet.Fields(lembrado.lugar) == lembrado.campo &&
        lembrado.campo->FieldName() == QLatin1StringView(lembrado.nome)) {
        lembrado.nomeDoCampo = lembrado.campo->FieldName();
        return *lembrado.campo;
    }
    // A set opened again mostly holds the same columns: the name is first looked for at its place.
    TField* campo = nullptr;
    if (lembrado.lugar >= 0 && lembrado.lugar < dataSet.FieldCount()) {
        TField& noLugar = dataSet.Fields(lembrado.lugar);
        if (noLugar.FieldName() == QLatin1StringView(nome.Texto())) {
            campo = &noLugar;
        }
    }
    if (!campo) {
        campo = &dataSet.FieldByName(QString::fromLatin1(nome.Texto()));
        lembrado.lugar = Lugar(dataSet, *campo);
    }
    lembrado.campo = campo;
    lembrado.nomeDoCampo = campo->FieldName();
    return *campo;
}

// The places of all the set's fields are taken in one pass whenever one is not known.
int TCamposLembrados::Lugar(const TDataSet& dataSet, const TField& campo) {
    const auto achado = lugares_.constFind(&campo);
    if (achado != lugares_.cend() && *achado < dataSet.FieldCount() && &dataSet.Fields(*achado) == &campo) {
        return *achado;
    }
    lugares_.clear();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        lugares_.insert(&dataSet.Fields(i), i);
    }
    return lugares_.value(&campo, -1);
}

TCamposLembrados::TLembrado& TCamposLembrados::Lembrado(TNomeDeCampo nome) {
    const std::size_t mascara = tabela_.size() - 1;
    for (std::size_t i = nome.Codigo() & mascara;; i = (i + 1) & mascara) {
        TLembrado& lembrado = tabela_[i];
        if (lembrado.nome == nome.Texto()) {
            return lembrado;
        }
        if (!lembrado.nome) {
            break;
        }
        // The same literal may live at another address in another unit.
        if (lembrado.codigo == nome.Codigo() && std::strcmp(lembrado.nome, nome.Texto()) == 0) {
            return lembrado;
        }
    }
    if (4 * (usados_ + 1) > tabela_.size()) {
        std::vector<TLembrado> antiga(tabela_.size() * 2);
        antiga.swap(tabela_);
        const std::size_t nova = tabela_.size() - 1;
        for (TLembrado& lembrado : antiga) {
            if (lembrado.nome) {
                std::size_t i = lembrado.codigo & nova;
                while (tabela_[i].nome) {
                    i = (i + 1) & nova;
                }
                tabela_[i] = std::move(lembrado);
            }
        }
    }
    const std::size_t nova = tabela_.size() - 1;
    std::size_t i = nome.Codigo() & nova;
    while (tabela_[i].nome) {
        i = (i + 1) & nova;
    }
    ++usados_;
    tabela_[i].nome = nome.Texto();
    tabela_[i].codigo = nome.Codigo();
    return tabela_[i];
}
