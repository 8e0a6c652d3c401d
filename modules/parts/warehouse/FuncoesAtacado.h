#pragma once
// The wholesale volume conference: the invoice lines of a delivery box and the release of the
// conferred items into the invoice lines and the stock figures.

#include <QString>

#include "platform/datetime/DateTime.h"

class TSQLConnection;

class TAtacadoUtils {
public:
    // "company.branch|box": the box's incoming lines, each value followed by "????", each line
    // closed by "@@@@" in place of its last separator; empty for an empty box code.
    QString BuscaDadosVolume(TSQLConnection* Conexao, const QString& Conteudo);
    // Writes the conferred quantities of the JSON item array to the invoice lines (of the box, when
    // one is named) and the differences to the disputed, conference and committed quantities: all or
    // nothing; a failure raises with nothing written.
    QString LiberaItensConferencia(TSQLConnection* Conexao, int Empresa, int Revenda, const QString& Conteudo,
                                   const QString& NumeroCaixa);
    // The company number followed by the branch number of the content.
    QString RecebeVolume(TSQLConnection* Conexao, const QString& Conteudo);

    TDateTime DataProcessamento = 0;
    QString BancoDados;

private:
    struct TConteudo {
        int Empresa = 0;
        int Revenda = 0;
        QString Caixa;
    };
    static TConteudo Separa(const QString& Conteudo);
};
