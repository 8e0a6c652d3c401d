#pragma once
// Invoice forms of the session's branch: which form a kind of invoice uses, its series and whether
// it is an NF-e, the counter of its numbers, and the check of an incoming invoice typed twice for
// the same supplier.

#include <QString>

class TJSONCallback;

class TFormulariosNota {
public:
    // The form of an invoice: "E" takes the incoming form when there is one, else the first
    // character of POrigem chooses; -1 when none ("[Erro 2050]" when the branch has no row).
    int BuscaFormularioNotas(const QString& PSaidaEntrada, const QString& POrigem,
                             TJSONCallback* cbPfMensagem);
    // The form's series; empty, with "[Erro 2064]", when the form is unknown.
    QString BuscaSerieNota(int CodFormulario, TJSONCallback* cbPfMensagem);
    // Counter of the numbers of a form: a scanned invoice counts apart.
    static QString NumeradorNF(int PCodFormulario, const QString& PScan);
    // Whether an invoice of that number and series is finished for any supplier sharing the typed
    // supplier's CPF or CNPJ; the outputs name it.
    static bool ExisteNFMesmaNumeracaoSerieFornecedor(const QString& pNroNotaDigitada,
                                                      const QString& pSerieNotaDigitada,
                                                      const QString& pClienteNotaDigitada,
                                                      QString& pNroNotaExistente, QString& pSerieExistente,
                                                      QString& pCodFornecNotaExistente, QString& pEmpRevenda);

    bool bPbFormularioEhNFe = false;
    QString sPbSerieNFe;
    QString sPbSerieNFeContingencia;
};
