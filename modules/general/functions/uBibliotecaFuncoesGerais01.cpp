/*
 * Each method here fetches one exported function of the sibling library by name, converts its text
 * arguments, makes the call, and gives the returned status and the library's text to
 * ConfereBiblioteca before it uses a result. Where an entry returns text, one TSiblingText carries
 * both the result and the error; elsewhere it carries the error alone. Taking the pointer type
 * with decltype from the library's own declaration ties the arguments to that signature at compile
 * time.
 */
#include "modules/general/functions/uBibliotecaFuncoesGerais01.h"

#include "modules/general/session/uBibliotecaGeral01.h"
#include "platform/libs/SiblingLibrary.h"
#include "platform/libs/SiblingText.h"
#include "siblings/VIVarevovEdivad01/VIVarevovEdivad01.h"

QString TVIVarevovEdivad01::EnviaSMS(int empresa, int revenda, qint64 contato, const QString& provedor,
                                     TJSONCallback* mensagem, intptr_t sessao) {
    auto envia = biblioteca_.Export<decltype(&DLL_EnviaSMS)>("DLL_EnviaSMS");
    TSiblingText resultado(biblioteca_);
    // The library gets a plain function and, beside it, the object that function is to act on.
    // Without a callback both are null, so RepassaMensagem is never handed over with a null object
    // behind it.
    ConfereBiblioteca(envia(resultado.Out(), empresa, revenda, contato, SiblingTextArg(provedor),
                            mensagem ? &RepassaMensagem : nullptr, mensagem, sessao),
                      resultado);
    return resultado.Text();
}

QString TVIVarevovEdivad01::EnviaSMSProvidencia(int empresa, int revenda, qint64 contato, int providencia,
                                                const QString& provedor, TJSONCallback* mensagem,
                                                intptr_t sessao) {
    auto envia = biblioteca_.Export<decltype(&DLL_EnviaSMSProvidencia)>("DLL_EnviaSMSProvidencia");
    TSiblingText resultado(biblioteca_);
    ConfereBiblioteca(envia(resultado.Out(), empresa, revenda, contato, providencia, SiblingTextArg(provedor),
                            mensagem ? &RepassaMensagem : nullptr, mensagem, sessao),
                      resultado);
    return resultado.Text();
}

int TVIVarevovEdivad01::BuscaFrequenciaSMS(int empresa, int revenda, intptr_t sessao) {
    auto busca = biblioteca_.Export<decltype(&DLL_BuscaFrequenciaSMS)>("DLL_BuscaFrequenciaSMS");
    TSiblingText erro(biblioteca_);
    // The number comes back through this variable, not as the return value, which is the status.
    // It starts at 0, so an entry that succeeds without writing it yields 0.
    int32_t frequencia = 0;
    ConfereBiblioteca(busca(&frequencia, erro.Out(), empresa, revenda, sessao), erro);
    return frequencia;
}

QString TVIVarevovEdivad01::BuscaClienteDataLake(const QString& cpf, const QString& usuario,
                                                 const QString& cnpjEmpresa, const QString& enderecoWeb,
                                                 intptr_t sessao) {
    auto busca = biblioteca_.Export<decltype(&DLL_BuscaClienteDataLake)>("DLL_BuscaClienteDataLake");
    TSiblingText resultado(biblioteca_);
    ConfereBiblioteca(busca(resultado.Out(), SiblingTextArg(cpf), SiblingTextArg(usuario),
                            SiblingTextArg(cnpjEmpresa), SiblingTextArg(enderecoWeb), sessao),
                      resultado);
    return resultado.Text();
}

void TVIVarevovEdivad01::AtualizaBrisko(int avaliacao, int idBrisko, const QString& json, intptr_t sessao) {
    auto atualiza = biblioteca_.Export<decltype(&DLL_AtualizaBrisko)>("DLL_AtualizaBrisko");
    TSiblingText erro(biblioteca_);
    ConfereBiblioteca(atualiza(erro.Out(), avaliacao, idBrisko, SiblingTextArg(json), sessao), erro);
}
