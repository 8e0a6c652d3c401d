#pragma once
// Results of the form-logic modules: a status, what the form should do next and the text to show.

#include <QString>

enum TAcaoResposta { arNone, arStop, arRetry, arWait };

class TResposta {
public:
    virtual ~TResposta() = default;
    QString Status = QStringLiteral("00000");  // success
    TAcaoResposta Acao = arNone;
    QString MensagemErro;
};
