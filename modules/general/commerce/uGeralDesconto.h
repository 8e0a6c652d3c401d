#pragma once
// The check of a discount (or increase) typed for one part: the code of the limit it breaks.
//
// 0 allowed; 1 above the batch's or discount group's maximum; 2 above the user's limit; 3 price
// below the average cost; 4 no part, or an increase on a part without rule; 5 the part allows
// neither discount nor increase; 6 only discounts; 7 only increases; 8 above the customer's limit;
// 9 above the customer segment's limit.

#include <QString>
#include <functional>

class TPromocoesGeral;

// PossuiFuncao answers whether the session user holds a numbered function.
int Desconto_Individual(TPromocoesGeral& Promocoes, const std::function<bool(int)>& PossuiFuncao,
                        int Item_Estoque, double Pct_Desconto, double Vlr_Peca, bool VerificarPermissaoItem,
                        int Nro_cliente, int Politica, const QString& OrigemContato);
