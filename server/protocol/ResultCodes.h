#pragma once
// Result codes the server puts in the "result" attribute of its replies. The client
// turns each into a text of its own; codes without a text show a generic message.
namespace cr::result {

inline constexpr int Ok = 0;
inline constexpr int NeedUpdate = 1001;          // connect: the client must update first
inline constexpr int Refused = 1002;             // connect: refused, "reason" says why
inline constexpr int CreateAccountFailed = 5002; // cashier
inline constexpr int AccountNotFound = 5003;
inline constexpr int NotEnoughMoney = 5004;
inline constexpr int DepositNotAllowed = 5012;
inline constexpr int WrongCreditCard = 5013;
inline constexpr int UnknownCardType = 5014;
inline constexpr int LoginIncorrect = 5502;
inline constexpr int RegisterFailed = 5503;
inline constexpr int WrongValidationCode = 5504;
inline constexpr int WrongLoginName = 5505;
inline constexpr int WrongRequest = 5506; // not allowed: no login, another user's id, no handshake
inline constexpr int UserNotFound = 5508;
inline constexpr int LoginTaken = 5509;
inline constexpr int WrongRequestFormat = 5510; // unparsable XML, unknown command, missing attribute
inline constexpr int WrongParameter = 5513;     // an attribute out of range or malformed
inline constexpr int EmailTaken = 5514;
inline constexpr int AccountDisabled = 5516;
inline constexpr int AccountDeleted = 5517;
inline constexpr int InternalError = 5599; // a server fault; nothing was stored

} // namespace cr::result
