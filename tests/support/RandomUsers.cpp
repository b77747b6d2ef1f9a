#include "RandomUsers.h"

#include <algorithm>
#include <charconv>

namespace varnexa::testing {

namespace {

double f_uniform(std::mt19937_64& rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int f_int(std::mt19937_64& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

Selection f_on_line(double maxHold, double maxPass, double t)
{
    return {maxHold * (1.0 - t), maxPass * t, maxHold, maxPass};
}

} // namespace

std::vector<Selection> f_random_user(std::mt19937_64& rng, size_t n, UserKind kind)
{
    std::vector<Selection> v;
    std::vector<std::pair<double, double>> vBudgets;
    for (int b = 0; b < 3; ++b) {
        vBudgets.emplace_back(10.0 * f_int(rng, 2, 10), 10.0 * f_int(rng, 2, 10));
    }
    for (size_t k = 0; k < n; ++k) {
        switch (kind) {
        case UserKind::OnLine:
            v.push_back(f_on_line(f_uniform(rng, 20, 100), f_uniform(rng, 20, 100), f_uniform(rng, 0, 1)));
            break;
        case UserKind::Corners: {
            const double h = f_uniform(rng, 20, 100), p = f_uniform(rng, 20, 100);
            v.push_back(f_on_line(h, p, f_int(rng, 0, 1)));
            break;
        }
        case UserKind::Grid: {
            const double h = 10.0 * f_int(rng, 1, 10), p = 10.0 * f_int(rng, 1, 10);
            const double t = f_int(rng, 0, 4) / 4.0;
            v.push_back({h * (1.0 - t), p * t, h, p});
            break;
        }
        case UserKind::Repeated: {
            const auto& [h, p] = vBudgets[static_cast<size_t>(f_int(rng, 0, 2))];
            v.push_back(f_on_line(h, p, f_int(rng, 0, 8) / 8.0));
            break;
        }
        case UserKind::ZeroLimits: {
            double h = 10.0 * f_int(rng, -1, 6), p = 10.0 * f_int(rng, -1, 6);
            const double t = f_int(rng, 0, 2) / 2.0;
            v.push_back({h * (1.0 - t), p * t, h, p});
            break;
        }
        case UserKind::Inside: {
            const double h = f_uniform(rng, 20, 100), p = f_uniform(rng, 20, 100), s = f_uniform(rng, 0.6, 1.0);
            const double t = f_uniform(rng, 0, 1);
            v.push_back({s * h * (1.0 - t), s * p * t, h, p});
            break;
        }
        }
    }
    return v;
}

std::vector<Selection> f_noisy_cobb_douglas_user(std::mt19937_64& rng, size_t n, double dShare, double dNoise)
{
    std::vector<Selection> v;
    std::normal_distribution<double> noise(0.0, dNoise);
    for (size_t k = 0; k < n; ++k) {
        const double h = f_uniform(rng, 20, 100), p = f_uniform(rng, 20, 100);
        v.push_back(f_on_line(h, p, std::clamp(dShare + noise(rng), 0.0, 1.0)));
    }
    return v;
}

std::string f_user_text(const std::vector<Selection>& vSel)
{
    std::string s;
    auto f_put = [&s](double d) {
        char buf[40];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
        s += '\t';
        s.append(buf, p);
    };
    for (const Selection& sel : vSel) {
        s += "1";
        f_put(sel.hold);
        f_put(sel.pass);
        f_put(sel.maxHold);
        f_put(sel.maxPass);
        s += "\n";
    }
    return s;
}

} // namespace varnexa::testing
