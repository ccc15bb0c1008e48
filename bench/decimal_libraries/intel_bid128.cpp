// Every decimal128 function of Intel's library on 2000 random 34-digit arguments: the time per
// call on stderr, the arguments and results on stdout for errors.py.
#include <bid_conf.h>
#include <bid_functions.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <mpfr.h>
using D = BID_UINT128;
// Status flags shared by rd, wr and the timed calls.
static _IDEC_flags f;
static const _IDEC_round R = BID_ROUNDING_TO_NEAREST;
// The parser takes a non-const char*, so it gets a copy of the text.
D rd(const std::string& s){ std::string t=s; return bid128_from_string(t.data(), R, &f); }
std::string wr(D x){ char o[128]; bid128_to_string(o, x, &f); return o; }
int main(){
  std::mt19937_64 g(1);
  const char* fns[]={"exp","log","log10","exp10","sin","cos","tan","asin","acos","atan","pow","tgamma","sqrt","div","mul","add"};
  for (const char* fn: fns){
    std::vector<D> xs, ys; std::vector<std::string> xt, yt;
    for(int i=0;i<2000;++i){
      // 34-digit arguments in a range that suits the function
      unsigned long long a=g()%1000000000000000000ULL, b=g()%10000000000000000ULL;
      // With up to 34 digits in s, E-34 keeps asin and acos arguments below 1, E-33 keeps exp and
      // exp10 below 10, and E-32 keeps tgamma below 100. The rest spread over upper bounds from 10
      // to 10,000.
      int e = std::string(fn)=="asin"||std::string(fn)=="acos" ? -34 : (std::string(fn)=="exp"||std::string(fn)=="exp10"? -33 : (std::string(fn)=="tgamma"? -32: -30 - int(g()%4)));
      // Zeros pad b to 16 places, so b = 42 becomes fourteen zeros and 42; without them a's digits
      // would slide down.
      std::string s = std::to_string(a) + std::string(16 - std::to_string(b).size(), '0') + std::to_string(b);
      while (s.size() > 1 && s[0]=='0') s.erase(0,1);
      std::string x = s + "E" + std::to_string(e);
      std::string y = std::to_string(g()%4000) + "E-2";
      xt.push_back(x); yt.push_back(y); xs.push_back(rd(x)); ys.push_back(rd(y));
    }
    std::vector<D> r(xs.size());
    auto t0=std::chrono::steady_clock::now();
    for(int rep=0;rep<5;++rep)
    for(size_t i=0;i<xs.size();++i){
      D x=xs[i], y=ys[i]; D z;
      // The lookup by name runs inside the timed loop, so its cost is part of the figure.
      std::string n=fn;
      if(n=="exp") z=bid128_exp(x,R,&f); else if(n=="log") z=bid128_log(x,R,&f); else if(n=="log10") z=bid128_log10(x,R,&f);
      else if(n=="exp10") z=bid128_exp10(x,R,&f); else if(n=="sin") z=bid128_sin(x,R,&f); else if(n=="cos") z=bid128_cos(x,R,&f);
      else if(n=="tan") z=bid128_tan(x,R,&f); else if(n=="asin") z=bid128_asin(x,R,&f); else if(n=="acos") z=bid128_acos(x,R,&f);
      else if(n=="atan") z=bid128_atan(x,R,&f); else if(n=="pow") z=bid128_pow(y,x,R,&f); else if(n=="tgamma") z=bid128_tgamma(x,R,&f);
      else if(n=="sqrt") z=bid128_sqrt(x,R,&f); else if(n=="div") z=bid128_div(y,x,R,&f); else if(n=="mul") z=bid128_mul(y,x,R,&f); else z=bid128_add(y,x,R,&f);
      r[i]=z;
    }
    auto t1=std::chrono::steady_clock::now();
    // Five passes over 2000 arguments make 10,000 calls to divide by.
    double ns = std::chrono::duration<double,std::nano>(t1-t0).count()/(5.0*xs.size());
    fprintf(stderr,"%s %.0f ns\n", fn, ns);
    // Printing waits until the clock has stopped. One-argument functions print their unused y too,
    // so each row keeps four fields.
    for(size_t i=0;i<xs.size();++i) printf("%s %s %s %s\n", fn, xt[i].c_str(), yt[i].c_str(), wr(r[i]).c_str());
  }
}
