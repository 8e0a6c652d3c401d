#pragma once
// Text helpers of the helper library: cutting, padding, tokens, XML tags, classification codes and
// the normalisation of texts into plain character sets. Positions are 1-based.

#include <QString>
#include <QStringList>

void SubstituiTexto(const QString& Antigo, const QString& Novo, QString& Texto);
QString RetiraEspacos(const QString& Texto);
QString RetiraVirgulasExtremas(const QString& Texto);
QString PreencheEspacosDireita(const QString& Texto, int Tamanho);
// A null Caractere pads with blanks.
QString PreencheTexto(const QString& Texto, int Tamanho, bool AEsquerda, QChar Caractere);
QString CompletaCampo(const QString& Texto, const QString& Tipo, int Tamanho);
QString AlinhaTexto(const QString& Texto, int Tamanho, QChar Alinhamento);
int ContaOcorrencias(const QString& Texto, const QString& Parte);
int ContaTokens(const QString& Texto, QChar Separador);
QString ExtraiToken(const QString& Texto, int N, QChar Separador);
QString ExtraiTokenW(const QString& Texto, int N, QChar Separador);
// The pieces between separators, empty ones included, without a trailing empty piece. The second
// text is not read; it stays for the callers' sake.
QStringList QuebraTexto(const QString& Texto, const QString& Texto2, QChar Separador);
QString BoolParaStr(bool Valor);
bool StrParaBool(const QString& Texto);
QString RetornaTagXML(const QString& XML, const QString& Tag, bool ComTag);
// The same piece of the text as RetornaTagXML, as a view into XML instead of a copy; empty where
// RetornaTagXML gives the empty text.
QStringView RetornaTrechoTagXML(QStringView XML, const QString& Tag, bool ComTag);

// Encodes an item code so that texts sort the way the stock lists order codes.
QString ConverteCodigoClassificacao(const QString& Codigo);
// Picks the code's characters at the positions the mask gives in pairs of digits ("0103").
QString MontaCodigoClassificacao(const QString& Codigo, const QString& Mascara);

QString TrocaCaracteresEspeciais(const QString& Texto, const QString& PermitidosExtra, bool ManterEComercial);
QString TrocaCaracteresEspeciaisPadrao(const QString& Texto);
QString RetiraAcentos(const QString& Texto);
QString MaiusculaAcentos(const QString& Texto);
QString RetiraEspacosDuplos(const QString& Texto, bool Aparar);
