#pragma once
// Results of the form-logic modules: a status, what the form should do next and the text to show;
// and their JSON form for callers that drive the logic modules without the forms.

#include <QString>
#include <nlohmann/json.hpp>

#include "core/messages/DlgFrontend.h"

class TDataSet;

enum TAcaoResposta { arNone, arStop, arRetry, arWait };

// A text field holding this value is left out of the JSON form.
inline const QString kNaoGerarJson = QStringLiteral("NaoGerarJson");

class TResposta : public TObjetoSerializavel {
public:
    ~TResposta() override = default;
    // One member per field, in field order; a result class adds its own fields after these with
    // the helpers below.
    nlohmann::ordered_json ToJson(bool SomenteLinhaDataSet = false) const override;

    QString Status = QStringLiteral("00000");  // success
    TAcaoResposta Acao = arNone;
    QString MensagemErro;
};

// A text member, unless it holds kNaoGerarJson.
void JsonTexto(nlohmann::ordered_json& objeto, const char* nome, const QString& valor);
// A dataset: an array of one object per row, field name to value, from the first row on
// ([{}] for a dataset without fields). With SomenteLinha only the current row is written: that
// is for a dataset serialised by itself, never for one carried in a field of a result.
nlohmann::ordered_json JsonDataSet(TDataSet* dataSet, bool SomenteLinha = false);
