/*
 * Turns the way a line gathering ended into ReadSecretLine's result: only a whole line is kept;
 * any other ending wipes the partial line, and every ending except an interruption also writes a
 * reason that names the source.
 */
#include "SecretLineOutcome.h"

#include <algorithm>

ESecretLine SecretLineOutcome(ELineGathered gathered, const std::string& strSource, const std::string& strReadError,
                              std::string& strLine, std::string& strError) {
    switch (gathered) {
    case ELineGathered::Line:
        return ESecretLine::Read;
    case ELineGathered::TooLong:
        strError = strSource;
        strError.append(": the first line is longer than ").append(std::to_string(kMaxSecretLine)).append(" bytes");
        break;
    case ELineGathered::Failed:
        strError = strSource;
        strError.append(": ").append(strReadError);
        break;
    // An interruption writes no error text and yields ESecretLine::Interrupted, not Failed.
    case ELineGathered::Interrupted:
        break;
    }
    // Part of a password may have been read.
    std::fill(strLine.begin(), strLine.end(), '\0');
    strLine.clear();
    return gathered == ELineGathered::Interrupted ? ESecretLine::Interrupted : ESecretLine::Failed;
}
