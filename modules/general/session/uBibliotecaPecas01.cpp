/*
 * Forwards two stock calls to their exports through the library handle of TBibliotecaSessao, with
 * the same check that throws when an export answers 0.
 */
#include "modules/general/session/uBibliotecaPecas01.h"

#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/KVPecas01/KVPecas01.h"

TKVPecas01::TKVPecas01() : TBibliotecaSessao(QStringLiteral("KVPecas01"), "Pecas01") {}

double TKVPecas01::MovimentaItemCon(TSQLConnection* conexao, int empresa, int revenda, int codigoInterno,
                                    const QString& campo, const QString& opcao, double quantidade,
                                    bool usaTransacao) {
    auto movimenta = biblioteca_->Export<decltype(&DLL_MovimentaItemCon)>("DLL_MovimentaItemCon");
    TSiblingText erro(*biblioteca_);
    // Returned as -1 only if the library reports success without writing a quantity; a reported
    // failure throws.
    double quantidadeFinal = -1;
    ConfereBiblioteca(
        movimenta(&quantidadeFinal, erro.Out(), conexao, empresa, revenda, codigoInterno,
                  SiblingTextArg(campo), SiblingTextArg(opcao), quantidade, usaTransacao ? 1 : 0, 0),
        erro);
    return quantidadeFinal;
}

bool TKVPecas01::LancaEncerramentoItem(int empresa, int revenda, int codigoInterno,
                                       TDateTime dataInicialMovimento, bool encerramento) {
    auto lanca = biblioteca_->Export<decltype(&DLL_LancaEncerramentoItem)>("DLL_LancaEncerramentoItem");
    TSiblingText erro(*biblioteca_);
    int32_t lancado = 0;
    // The fixed 0 stands before the flag here, while in MovimentaItemCon it comes after it; both
    // are plain numbers, so a mix-up would compile.
    ConfereBiblioteca(lanca(&lancado, erro.Out(), empresa, revenda, codigoInterno, dataInicialMovimento, 0,
                            encerramento ? 1 : 0),
                      erro);
    // False means the call succeeded but the library reported nothing posted; a failure arrives as
    // an exception.
    return lancado != 0;
}
