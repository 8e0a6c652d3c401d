#pragma once
// The number-range voiding command: builds infInut, sends it through the connector and assembles
// the voiding document (ProcInutNFe) of request and answer.

#include "fiscal/nfe/uNfeDMSServer.h"

class TInutilizaNfe : public TNfeObjeto {
public:
    bool Executa();

    QString urlInutilizacao;
    int ano() const { return ano_; }
    // Keeps the last two digits of the value.
    void Setano(int valor);
    int modNF = 0;
    int serie = 0;
    double nNFIni = 0;
    double nNFFin = 0;
    QString xJust;
    // The voiding identifier: state, year, CNPJ, model, series and both numbers, 41 characters.
    QString ChaveDeAcesso();
    QString XmlInutilizacao;
    QString Protocolo() const { return protocolo_; }
    TDateTime DtHrRecebimento() const { return dtHrRecebimento_; }

    QString MontaXmlInutilizacao();

private:
    int ano_ = 0;
    QString chaveDeAcesso_;
    QString protocolo_;
    TDateTime dtHrRecebimento_ = 0;
};
