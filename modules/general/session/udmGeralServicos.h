#pragma once
// Small services of the general client module that the suite's windows call: e-mail cleaning, a
// shrunk picture into a record, one-value look-ups, the customer's discount block, the production
// base check, and the password history and wrong-password count of the password rules.

#include <QString>

class TClientDataSet;
class TDatePicker;

// Whether the picker holds a date: an empty picker does not; a text that is no date shows the
// warning, puts the focus on the picker and keeps the picker's Tag as the flag that it was shown,
// so that the next check passes in silence (any Tag other than 0 and 1 lets every text through).
bool PeriodoOK(TDatePicker& DatePicker);
// Keeps only digits, ASCII letters (in their own case) and "_", ".", "@", "-".
QString RemoveCaracterEspecialEmail(const QString& Email);
// Shrinks the JPEG file into the blob field of cds's current record (the caller posts). A missing
// file is told to the user; a picture that cannot be read raises, and the record stays as it was.
void ReduzImagemJPG(const QString& CaminhoArquivo, int altura, int largura, TClientDataSet& cds,
                    const QString& NomeCampo);
// Whether the Oracle server knows the list aggregate; false on any other database kind.
bool UsaListag();
QString ObterDirFotoVei(int pEmpresa);
QString RetornaTipoTransacao(int pfEmpresa, int pfRevendaOrigem, int pfRevendaDestino,
                             const QString& pfTipoTransacaoOrigem);
bool ValidaClienteBloqueadoParaDesconto(int Cliente);
void ValidaClienteBloqueadoParaDescontoAviso(int Cliente);
// Whether company 1 carries this connection's fingerprint; the first connection to ask stores it.
bool EhBaseDeProducao();

// Password history and wrong-password count.
// True when pfNovaSenha (enciphered) differs from each of the user's last pfNroSenhas passwords.
bool VerificaUltimasSenhas(int pfUsuario, int pfNroSenhas, const QString& pfNovaSenha);
// Stores an enciphered password in the history at the database clock.
void GravaHistoricoSenha(int pfUsuario, const QString& pfSenha);
// Counts a wrong password for today's processing date; false when the user has just been blocked.
bool GravaSenhaErrada(int pfUsuario, int pfLimiteSenhas, const QString& pfUsaControleSenhas);
void InicializaContagemSenha(int pfUsuario);
